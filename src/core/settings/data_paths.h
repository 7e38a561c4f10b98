#pragma once
// Where the database lives and where its backups go, from settings.json, the data folder and
// the BRINDO_DB switch. The desktop and the --mcp mode use the same rule, so that both always
// open the same database: a settings.json that does not parse is ignored as a whole by both.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/settings/settings.h"

namespace brindo {

inline constexpr std::uint64_t kDefaultBackupKeep = 30;
// What the backup folder of a BRINDO_DB test instance keeps.
inline constexpr std::uint64_t kDevBackupKeep = 5;

// One resolved backup folder with the number of backups to keep in it. Neither value is
// bounded: 0 and the same folder twice pass through unchanged.
struct BackupFolder {
  std::filesystem::path folder;
  std::uint64_t keep = 0;

  bool operator==(const BackupFolder&) const = default;
};

// The folder part of a file path: the path without its last component. nullopt when there is
// none at all (the path is empty or a root); a bare file name gives the empty path, which means
// the working folder.
std::optional<std::filesystem::path> folder_part(const std::filesystem::path& file);

// The database path, first match wins: `override` (BRINDO_DB for the desktop) when given and
// not empty; the settings' `db` when set and not empty; "brindo.db" in `data_folder`.
// An empty path never names the database: SQLite would open a throwaway temporary file there.
std::filesystem::path database_path(const Settings& settings,
                                    const std::filesystem::path& data_folder,
                                    const std::optional<std::filesystem::path>& override);

// Refuses a database path that SQLite would not read as a file on disk, so that no change is
// ever "saved" into a database that vanishes: ":memory:", a "file:" URI, and a text holding a
// NUL character (the file opened would be the path cut at the NUL). The empty path is left to
// the callers, who each fall back or refuse in their own words.
[[nodiscard]] Status check_database_path(std::string_view path);

// The backup folders, in order. With `db_from_env` (BRINDO_DB was set): only "backups-dev"
// beside `db_path` keeping kDevBackupKeep ("backups-dev" in `data_folder` when `db_path` has no
// folder part); otherwise one folder per `backup_dirs` element, a plain path keeping the
// default keep (`keep_backups`, else kDefaultBackupKeep), or "backups" in `data_folder` with
// the default keep when `backup_dirs` is empty. Creates nothing.
std::vector<BackupFolder> backup_folders(const Settings& settings,
                                         const std::filesystem::path& data_folder,
                                         const std::filesystem::path& db_path, bool db_from_env);

// Everything the desktop start needs to know about its files.
struct DataPaths {
  std::filesystem::path data_folder;
  Settings settings;
  std::filesystem::path db;  // the database file
  bool db_from_env = false;  // BRINDO_DB was set: a separate test instance
  std::vector<BackupFolder> backups;
};

// The desktop's start: data folder, settings.json, BRINDO_DB, then the two rules above.
// Fails when the data folder cannot be found or the database path is refused by
// check_database_path. Creates nothing.
[[nodiscard]] Result<DataPaths> resolve_data_paths();

// The database of the --mcp mode when no --db is given: the one the desktop opens without
// BRINDO_DB (the data folder's settings `db`, else "brindo.db" there). Fails when the data
// folder cannot be found ("environment variable not found") or the settings `db` is refused by
// check_database_path. Creates nothing.
[[nodiscard]] Result<std::filesystem::path> settings_database_path();

}  // namespace brindo
