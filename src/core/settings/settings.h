#pragma once
// settings.json: the user's hand-written settings file in the data folder. The program only
// reads it, once at start; nothing writes it.
//
// The file is UTF-8 holding one strict JSON value, after any number of byte-order marks
// (U+FEFF) at its very start. The value is an object with the optional keys, each at most once:
//   "db"            a path text, or null: the database file
//   "backup_dirs"   an array of backup folders, each a path text or {"path": text, "keep": n}
//   "keep_backups"  a non-negative integer, or null: what a folder without its own count keeps
// Other keys are ignored. The same three values may also come as an array of exactly three
// elements in that order. Anything else makes the whole file unreadable: nothing of it is used.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "core/base/error.h"

namespace brindo {

// One element of "backup_dirs": a folder, with the number of backups it keeps when the file
// gives one (the {"path", "keep"} form), or nullopt for a plain path text.
struct BackupDir {
  std::filesystem::path path;
  std::optional<std::uint64_t> keep;

  bool operator==(const BackupDir&) const = default;
};

// The contents of settings.json. Default-constructed it is the defaults: no database path,
// no backup folders, no keep count. Paths are kept exactly as written.
struct Settings {
  std::optional<std::filesystem::path> db;
  std::vector<BackupDir> backup_dirs;
  std::optional<std::uint64_t> keep_backups;

  bool operator==(const Settings&) const = default;
};

// Reads the file's bytes strictly. Fails on text that is not valid UTF-8 ("stream did not
// contain valid UTF-8"), on malformed JSON and on any value of the wrong shape, with the JSON
// reader's "<reason> at line L column C" texts (lines and columns count after the skipped
// byte-order marks).
[[nodiscard]] Result<Settings> parse_settings(std::string_view bytes);

// The most bytes settings.json is read to: a hand-written file of three values is far smaller.
inline constexpr std::size_t kMaxSettingsBytes = std::size_t{1} << 20;

// settings.json in `data_folder`. Never fails and writes no message: a file that is missing,
// is not a regular file (never waited on), is larger than kMaxSettingsBytes, cannot be read or
// does not parse gives the defaults.
Settings read_settings(const std::filesystem::path& data_folder);

}  // namespace brindo
