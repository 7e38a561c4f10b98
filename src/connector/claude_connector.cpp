#include "connector/claude_connector.h"

#include <sys/stat.h>

#include "core/base/atomic_file.h"
#include "core/base/json.h"
#include "core/base/regular_file.h"
#include "core/base/text.h"
#include "core/settings/environment.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;
using SortedJson = nlohmann::json;  // objects keyed in byte order

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The most bytes of Claude's settings file read: a few servers' entries are far smaller.
constexpr std::size_t kMaxClaudeConfigBytes = std::size_t{16} << 20;

// The file's bytes and permission bits; nullopt content when it does not exist; an error text
// when it exists but cannot be read (a FIFO, a device or a folder in its place included).
struct FileRead {
  std::optional<std::string> content;
  mode_t mode = 0;
};

Result<FileRead> read_file(const fs::path& path) {
  auto file = open_regular_file(path);
  if (!file && file.error().kind() == ErrorKind::kNotFound) return FileRead{};
  if (!file) return std::unexpected(std::move(file).error());
  return FileRead{BRINDO_TRY(read_capped(*file, kMaxClaudeConfigBytes)),
                  static_cast<mode_t>(file->info().st_mode & 07777)};
}

// The text without the byte-order marks at its start.
std::string_view without_boms(std::string_view text) {
  while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

// The file's document, or its read/parse error; an empty object when there is no file.
Result<Json> read_document(const FileRead& file) {
  if (!file.content) return Json::object();
  if (!is_valid_utf8(*file.content)) return fail("it is not UTF-8 text");
  return parse_json(without_boms(*file.content));
}

// Writing goes to the file a symbolic link names, so the link stays.
fs::path write_target(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_symlink(path, ec)) return path;
  fs::path target = fs::canonical(path, ec);
  return ec ? path : target;
}

}  // namespace

std::optional<fs::path> find_claude_config() {
  const auto base = xdg_config_home();
  if (!base) return std::nullopt;
  return *base / "Claude" / "claude_desktop_config.json";
}

Result<fs::path> claude_server_command() {
  // Inside an AppImage the executable lies in a mount that is gone once the program ends.
  if (auto appimage = running_appimage()) return *appimage;
  return running_executable();
}

Status connect_claude() {
  const auto found = find_claude_config();
  if (!found) return fail("Can't find where Claude keeps its settings", ErrorKind::kNotFound);
  const fs::path executable = BRINDO_TRY(claude_server_command());
  const fs::path path = write_target(*found);

  auto file = read_file(path);
  auto unreadable = [](const Error& e) {
    return fail("Claude's settings file can't be read (" + e.message() + "); nothing changed");
  };
  if (!file) return unreadable(file.error());
  auto read = read_document(*file);
  if (!read) return unreadable(read.error());
  if (!read->is_object())
    return fail("Claude's settings file is not what Brindo expects; nothing changed");

  SortedJson document = *read;
  SortedJson& servers = document["mcpServers"];
  if (!servers.is_object()) servers = SortedJson::object();
  servers["brindo"] = SortedJson{{"command", sanitize_utf8(executable.string())},
                                 {"args", SortedJson::array({"--mcp"})}};

  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return fail(ec.message() + " (" + path.parent_path().string() + ")", ErrorKind::kIo);
  if (file->content) {
    // The backup holds the bytes just read and checked. Not durable on its own: the durable
    // write below syncs the same folder before the new text is counted as written.
    fs::path backup = path;
    backup += ".before-brindo";
    if (auto kept = write_file_atomically(backup, *file->content, {.mode = file->mode}); !kept)
      return fail("Claude's settings file could not be backed up (" + kept.error().message() +
                  "); nothing changed");
  }
  const std::string text = document.dump(2, ' ', false, SortedJson::error_handler_t::replace);
  const FileWriteOptions options{
      .mode = file->content ? std::optional<mode_t>(file->mode) : std::nullopt, .durable = true};
  return naming_file(write_file_atomically(path, text, options), path);
}

bool claude_config_has_server() {
  const auto found = find_claude_config();
  if (!found) return false;
  auto file = read_file(*found);
  if (!file || !file->content) return false;
  auto document = read_document(*file);
  if (!document || !document->is_object()) return false;
  auto servers = document->find("mcpServers");
  if (servers == document->end() || !servers->is_object()) return false;
  auto entry = servers->find("brindo");
  return entry != servers->end() && entry->is_object();
}

}  // namespace brindo
