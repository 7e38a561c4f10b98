#pragma once
// The names of snapshot files. A day's snapshot is "brindo-backup-<day>.db"; it is written
// under a temporary name first ("brindo-backup-<day>-XXXXXX.partial", the X's chosen so that
// no other file has the name) and renamed once whole and checked, so a file with a snapshot's
// name is always a complete database.

#include <filesystem>
#include <string>
#include <string_view>

namespace brindo {

// "brindo-backup-" + day + ".db".
std::string backup_file_name(std::string_view day);

// The pattern of the temporary file a snapshot bound for `destination` is written to, for
// mkstemps: its folder, the snapshot's name without ".db", "-XXXXXX" and ".partial".
std::string partial_pattern(const std::filesystem::path& destination);
// The length of ".partial", the pattern's fixed end.
inline constexpr int kPartialSuffixLength = 8;

// True for exactly "brindo-backup-YYYY-MM-DD.db" (digits where the date is, case as shown).
// Only such files are counted and removed when a folder is pruned: a copy the user named by
// hand, a temporary file and the "files" folder never are.
bool is_backup_name(std::string_view name);

// True for the names of temporary files a snapshot leaves when it was cut short (the program
// ended while writing it): "brindo-backup-YYYY-MM-DD-XXXXXX.partial" (X a letter or digit) and
// "brindo-backup-YYYY-MM-DD.partial" of earlier versions.
bool is_partial_name(std::string_view name);

}  // namespace brindo
