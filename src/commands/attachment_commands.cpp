#include "commands/attachment_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <vector>

#include "commands/id_command.h"
#include "commands/launchable_file.h"
#include "commands/store_access/store_line.h"
#include "core/attach/attachment_name.h"
#include "core/attach/attachments.h"
#include "core/base/atomic_file.h"
#include "core/base/base64.h"
#include "core/base/regular_file.h"
#include "core/base/uuid.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The components of a Windows-style path, without a drive or server-share prefix.
std::vector<std::string_view> path_components(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    name.remove_prefix(2);
  }
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || is_separator(name[i])) {
      if (i > start) out.push_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
  if (name.size() >= 2 && is_separator(name[0]) && is_separator(name[1])) {
    out.erase(out.begin(), out.begin() + std::min<std::ptrdiff_t>(2, std::ssize(out)));
  }
  return out;
}

Json id_list(const std::vector<std::string>& ids) { return Json(ids); }

// A new folder that only this user can enter; fails when anything already has its name.
Result<fs::path> make_scratch_folder() {
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) return fail(ec.message(), ErrorKind::kIo);
  fs::create_directories(temp, ec);
  if (ec) return fail(ec.message(), ErrorKind::kIo);
  fs::path folder = temp / ("brindo-" + new_uuid());
  if (::mkdir(folder.c_str(), 0700) != 0) return fail_errno(errno);
  return folder;
}

// Writes the content to a new file: a list's bytes at once, Base64 text a piece at a time as it
// is decoded, so the decoded bytes are never held whole. Fails with the system's message, or
// with `not_base64` for text that does not decode.
Status write_content(const fs::path& file, const ByteContent& content, const Error& not_base64) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return fail_errno(errno);
  int err = 0;
  bool decoded = true;
  if (const auto* bytes = std::get_if<CommandBytes>(&content)) {
    err = write_all(fd, *bytes);
  } else if (const auto* kept = std::get_if<std::span<const std::uint8_t>>(&content)) {
    err = write_all(fd, *kept);
  } else {
    decoded = base64_decode_pieces(std::get<std::string_view>(content),
                                   [&](std::span<const std::uint8_t> piece) {
                                     err = write_all(fd, piece);
                                     return err == 0;
                                   });
  }
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) return fail_errno(err);
  if (!decoded) return fail(not_base64);
  return {};
}

// attach_files with the copying done between two store steps, outside the store lock: the
// task is looked up (and the time for the display names read) first, the files are copied, and
// the rows are written in a second step.
Result<std::vector<std::string>> attach_outside_lock(const CommandContext& ctx,
                                                     const fs::path& files,
                                                     const std::string& task_id,
                                                     std::span<const fs::path> sources) {
  if (sources.empty()) return std::vector<std::string>{};
  const LocalDateTime at =
      BRINDO_TRY(ctx.with_store([&](Store& store) { return attach_time(store, task_id); }));
  const auto copied = BRINDO_TRY(copy_attachments(files, sources, at));
  return ctx.with_store([&](Store& store) { return record_attachments(store, task_id, copied); });
}

Result<std::vector<std::string>> attach_bytes(const CommandContext& ctx, const fs::path& files,
                                              const std::string& task_id, const std::string& name,
                                              const ByteContent& content) {
  const std::string file_name = scratch_file_name(name);
  BRINDO_TRY(check_attachment_name(file_name));
  auto folder = make_scratch_folder();
  if (!folder) return std::unexpected(std::move(folder).error());
  Result<std::vector<std::string>> ids = [&]() -> Result<std::vector<std::string>> {
    const fs::path file = *folder / file_name;
    BRINDO_TRY(write_content(file, content,
                             command_arg_error(ctx.command(), "bytes", "invalid Base64 text")));
    const std::vector<fs::path> sources{file};
    return attach_outside_lock(ctx, files, task_id, sources);
  }();
  std::error_code ignored;
  fs::remove_all(*folder, ignored);
  return ids;
}

std::unexpected<Error> missing_file(const fs::path& file, const std::string& why) {
  return fail("The file is missing: " + file.string() + " (" + why + ")", ErrorKind::kNotFound);
}

// The attachment's file opened for reading only when it is a regular file reached inside the
// attachments folder without following a link; a FIFO or device planted there never blocks.
Result<int> open_confined(const fs::path& files, const fs::path& file) {
  Result<int> fd = open_attachment_file(files, file);
  if (fd) return fd;
  if (fd.error().message() == "bad file path")
    return fail(std::string(kAttachmentOutsideFolder), ErrorKind::kRefusedInput);
  return missing_file(file, fd.error().message());
}

// The attachment's file, found through its row and kept inside the attachments folder.
Result<fs::path> attachment_file(const CommandContext& ctx, const fs::path& files,
                                 const std::string& id) {
  auto path = ctx.with_store([&](Store& store) { return attachment_path(store, files, id); });
  if (!path && path.error().message() == "bad file path") {
    return fail(std::string(kAttachmentOutsideFolder), ErrorKind::kRefusedInput);
  }
  return path;
}

Result<Json> add_attachments_command(const CommandContext& ctx) {
  BRINDO_TRY(ctx.app());
  const fs::path& files = *BRINDO_TRY(ctx.files());
  const std::string task_id = BRINDO_TRY(ctx.args().text("taskId"));
  const std::vector<std::string> texts = BRINDO_TRY(ctx.args().texts("paths"));
  const std::vector<fs::path> paths(texts.begin(), texts.end());
  return id_list(BRINDO_TRY(attach_outside_lock(ctx, files, task_id, paths)));
}

Result<Json> add_attachment_bytes_command(const CommandContext& ctx) {
  BRINDO_TRY(ctx.app());
  const fs::path& files = *BRINDO_TRY(ctx.files());
  const std::string task_id = BRINDO_TRY(ctx.args().text("taskId"));
  const std::string name = BRINDO_TRY(ctx.args().text("name"));
  const ByteContent content =
      BRINDO_TRY(ctx.args().byte_content("bytes", kMaxAttachmentBytes, kAttachmentTooLarge));
  return id_list(BRINDO_TRY(attach_bytes(ctx, files, task_id, name, content)));
}

Result<Json> paste_picture_command(const CommandContext& ctx) {
  BRINDO_TRY(ctx.app());
  BRINDO_TRY(ctx.files());
  BRINDO_TRY(ctx.args().text("taskId"));
  BRINDO_TRY(ctx.args().text("stem"));
  return Json(false);
}

Result<Json> open_attachment_command(const CommandContext& ctx) {
  BRINDO_TRY(ctx.app());
  const fs::path& files = *BRINDO_TRY(ctx.files());
  DesktopActions* desktop = BRINDO_TRY(ctx.desktop());
  const std::string id = BRINDO_TRY(ctx.args().text("id"));
  const fs::path file = BRINDO_TRY(attachment_file(ctx, files, id));
  std::error_code ec;
  (void)fs::symlink_status(file, ec);
  if (ec) return fail("The file is missing: " + file.string(), ErrorKind::kNotFound);
  // Handed to the desktop only when it is a regular file inside the folder, not a link.
  ::close(BRINDO_TRY(open_confined(files, file)));
  // The file's own folder holds only it: showing the folder never runs anything.
  BRINDO_TRY(
      desktop->open(may_run_when_opened(file) ? file.parent_path().string() : file.string()));
  return Json(nullptr);
}

Result<Json> attachment_data_command(const CommandContext& ctx) {
  BRINDO_TRY(ctx.app());
  const fs::path& files = *BRINDO_TRY(ctx.files());
  const std::string id = BRINDO_TRY(ctx.args().text("id"));
  const fs::path file = BRINDO_TRY(attachment_file(ctx, files, id));
  auto opened = RegularFile::adopt(BRINDO_TRY(open_confined(files, file)));
  if (!opened) return missing_file(file, opened.error().message());
  auto read = read_capped(*opened, kMaxAttachmentBytes, kAttachmentTooLargeToRead);
  if (!read && read.error().kind() == ErrorKind::kRefusedInput) return fail(read.error());
  if (!read) return missing_file(file, read.error().message());
  std::vector<std::uint8_t> bytes(read->begin(), read->end());
  return Json::binary(std::move(bytes));
}

}  // namespace

std::string scratch_file_name(std::string_view name) {
  std::vector<std::string_view> parts = path_components(name);
  std::erase(parts, std::string_view("."));
  if (parts.empty() || parts.back() == "..") return "file";
  return std::string(parts.back());
}

void register_attachment_commands(CommandRouter& router) {
  using enum CommandRun;
  router.add({"add_attachments", Worker, store_line::kAddAttachments, add_attachments_command});
  router.add({"add_attachment_bytes", Worker, store_line::kAddAttachmentBytes,
              add_attachment_bytes_command});
  router.add({"paste_picture", Worker, store_line::kAddAttachmentBytes, paste_picture_command});
  router.add({"open_attachment", Worker, store_line::kOpenAttachment, open_attachment_command});
  router.add({"attachment_data", Worker, store_line::kAttachmentData, attachment_data_command});
  router.add(
      {"remove_attachment", Worker, store_line::kRemoveAttachment, id_command<delete_attachment>});
}

}  // namespace brindo
