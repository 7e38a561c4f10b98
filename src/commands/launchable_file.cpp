/*
 * Decides whether opening a file could execute it. The checks run from cheap to costly: file type
 * and permission bits from one status call, then the name's extension, and last the first 4096
 * bytes. A doubt at any step, such as a failed status call or read, counts as runnable.
 */
#include "commands/launchable_file.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <system_error>

#include "core/base/regular_file.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 30> kRunnableExtensions = {
    ".desktop",  ".sh",  ".bash", ".zsh", ".csh", ".ksh", ".fish", ".run", ".bin", ".out",
    ".appimage", ".exe", ".msi",  ".bat", ".cmd", ".com", ".scr",  ".pif", ".ps1", ".vbs",
    ".vbe",      ".js",  ".jse",  ".wsf", ".jar", ".py",  ".pl",   ".rb",  ".php", ".command"};

std::string lower_ascii(std::string text) {
  // Taking the byte as unsigned keeps values above 127 from turning negative; just A to Z change,
  // so UTF-8 bytes pass through untouched.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  return text;
}

bool has_runnable_extension(const fs::path& file) {
  // The last extension decides: "notes.txt.SH" gives ".sh" and matches, "run.sh.txt" gives ".txt"
  // and does not.
  const std::string ext = lower_ascii(file.extension().string());
  return std::find(kRunnableExtensions.begin(), kRunnableExtensions.end(), ext) !=
         kRunnableExtensions.end();
}

// The start of the file, enough for program headers and a desktop entry's group line.
bool starts_like_program(const fs::path& file, bool& readable) {
  auto opened = open_regular_file(file);
  auto read = opened ? read_at_most(*opened, 4096) : Result<std::string>(fail(opened.error()));
  readable = static_cast<bool>(read);
  if (!readable) return false;
  const std::string& head = *read;
  return head.starts_with("#!") ||
         head.starts_with(
             "\x7f"
             "ELF") ||
         head.starts_with("MZ") || head.find("[Desktop Entry]") != std::string::npos;
}

}  // namespace

bool may_run_when_opened(const fs::path& file) {
  std::error_code ec;
  // symlink_status does not follow a link, so the link itself fails the regular-file test,
  // whatever it points to.
  const fs::file_status status = fs::symlink_status(file, ec);
  if (ec || status.type() != fs::file_type::regular) return true;
  const fs::perms exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  if ((status.permissions() & exec) != fs::perms::none) return true;
  if (has_runnable_extension(file)) return true;
  bool readable = false;
  const bool program = starts_like_program(file, readable);
  return program || !readable;
}

}  // namespace brindo
