/*
 * Turns one stored attachment into MCP content items. get_file looks up the live row, takes the
 * kind and size limit from the name's extension alone, and answers an unsupported kind or an
 * oversized record with a sentence before it opens anything. Otherwise it reads the file up to the
 * limit and sends base64 for a picture or cleaned text for a text file.
 */
#include "mcp/file_tool.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/attach/attachments.h"
#include "core/base/base64.h"
#include "core/base/regular_file.h"
#include "core/base/text.h"
#include "mcp/tool_args.h"

namespace brindo {
namespace {

enum class FileKind { Image, Text, Other };

struct KindInfo {
  FileKind kind = FileKind::Other;
  std::string_view mime;
  std::int64_t limit = 0;
};

// The extension of the name's last component, lower-cased; nothing when it has no "." or its
// only "." is the first character.
std::optional<std::string> extension_of(std::string_view name) {
  // Cutting the folders off first keeps a dot in a folder name from counting: "a.b/readme" has no
  // extension.
  std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return lowercase_unicode(name.substr(dot + 1));
}

KindInfo kind_of(std::string_view name) {
  std::optional<std::string> ext = extension_of(name);
  if (!ext) return {};
  if (*ext == "png") return {FileKind::Image, "image/png", kImageSendLimit};
  if (*ext == "jpg" || *ext == "jpeg") return {FileKind::Image, "image/jpeg", kImageSendLimit};
  if (*ext == "gif") return {FileKind::Image, "image/gif", kImageSendLimit};
  if (*ext == "webp") return {FileKind::Image, "image/webp", kImageSendLimit};
  for (std::string_view text :
       {"md", "json", "html", "htm", "txt", "csv", "log", "xml", "ics", "eml"}) {
    // The MIME type stays empty because get_file uses it for pictures only.
    if (*ext == text) return {FileKind::Text, {}, kTextSendLimit};
  }
  return {};
}

Json text_item(std::string text) { return Json{{"type", "text"}, {"text", std::move(text)}}; }

Json sentence(const std::string& label, std::string_view phrase) {
  return Json::array(
      {text_item(label + ": " + std::string(phrase) + ". The user can open it in Brindo.")});
}

constexpr std::string_view kTooBig = "too big to send here";

}  // namespace

std::int64_t kb_count(std::int64_t size) {
  if (size < 0) return (size + 1023) / 1024;
  // Adding 1023 first could overflow near the largest value, so the remainder decides the
  // rounding: 1025 gives 1 + 1 = 2.
  return size / 1024 + (size % 1024 != 0 ? 1 : 0);
}

Result<Json> get_file(Store& store, const std::filesystem::path& files_dir, const Json& arguments) {
  std::optional<std::string> id = optional_str_arg(arguments, "id");
  if (!id) return std::unexpected(missing_arg("id"));

  Result<AttachmentNameSize> row = live_attachment_name_size(store, *id);
  if (!row)
    return fail("no file with id " + *id + "; get_task lists a task's files", ErrorKind::kNotFound);

  std::filesystem::path path = BRINDO_TRY(attachment_path(store, files_dir, *id));
  KindInfo kind = kind_of(row->name);
  std::string label = row->name + " (" + std::to_string(kb_count(row->size)) + " KB)";

  // This must come before the size test: Other has a limit of 0, so a file with any recorded size
  // would be called too big instead.
  if (kind.kind == FileKind::Other) {
    return sentence(label, "a kind of file that cannot be shown here");
  }
  if (row->size > kind.limit) return sentence(label, kTooBig);

  // Only a regular file inside the attachments folder, reached without following a link.
  Result<int> fd = open_attachment_file(files_dir, path);
  // The error is recognised by its exact text and passed on unchanged; if that wording changed, it
  // would fall into the "not on this computer" message below.
  if (!fd && fd.error().message() == "bad file path") return std::unexpected(std::move(fd).error());
  // At most one byte more than the limit, so that a file longer than its record says is noticed
  // without reading all of it.
  auto file = fd ? RegularFile::adopt(*fd) : Result<RegularFile>(fail(fd.error()));
  Result<std::string> bytes = file ? read_at_most(*file, static_cast<std::size_t>(kind.limit) + 1)
                                   : Result<std::string>(fail(file.error()));
  if (!bytes) {
    return fail(Error::wrap("reading " + row->name + ": the file is not on this computer",
                            std::move(bytes).error()));
  }
  // The recorded size passed, but the file itself may have grown: a text file now 300,000 bytes
  // long yields at most 200,001 here, which is over 200,000.
  if (static_cast<std::int64_t>(bytes->size()) > kind.limit) return sentence(label, kTooBig);

  if (kind.kind == FileKind::Image) {
    auto data = std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    return Json::array({text_item(label), Json{{"type", "image"},
                                               {"data", base64_encode(data)},
                                               {"mimeType", std::string(kind.mime)}}});
  }
  // JSON text has to be UTF-8, while a file with a text extension may hold any bytes.
  return Json::array({text_item(label + ":\n\n" + sanitize_utf8(*bytes))});
}

}  // namespace brindo
