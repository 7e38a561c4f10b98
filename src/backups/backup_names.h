#pragma once
// The names of snapshot files. A day's snapshot is "brindo-backup-<day>.db"; it is written as
// "brindo-backup-<day>.partial" first and renamed once whole, so a file with a snapshot's name
// is always a complete database.

#include <filesystem>
#include <string>
#include <string_view>

namespace brindo {

// "brindo-backup-" + day + ".db".
std::string backup_file_name(std::string_view day);

// The path a snapshot bound for `destination` is written to before it is renamed: the same
// path with the extension ".partial".
std::filesystem::path partial_path(const std::filesystem::path& destination);

// True for exactly "brindo-backup-YYYY-MM-DD.db" (digits where the date is, case as shown).
// Only such files are counted and removed when a folder is pruned: a copy the user named by
// hand, a ".partial" left by a failed attempt and the "files" folder never are.
bool is_backup_name(std::string_view name);

}  // namespace brindo
