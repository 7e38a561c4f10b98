/*
 * Works out which database file to open and which folders take its backups. resolve_data_paths
 * finds the data folder, reads the settings in it, lets BRINDO_DB override the database path,
 * checks the result and derives the backup folders from it. settings_database_path takes the same
 * route without the override and stops at the database path.
 */
#include "core/settings/data_paths.h"

#include <string>

#include "core/settings/data_folder.h"
#include "core/settings/environment.h"

namespace brindo {

std::optional<std::filesystem::path> folder_part(const std::filesystem::path& file) {
  std::filesystem::path p = file;
  // "dir/name/" names "name": drop the trailing separator before taking the parent.
  if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
  // "/" and the empty path end here; "/x.db" goes on and gives "/", and "x.db" gives the empty
  // path.
  if (!p.has_relative_path()) return std::nullopt;
  return p.parent_path();
}

std::filesystem::path database_path(const Settings& settings,
                                    const std::filesystem::path& data_folder,
                                    const std::optional<std::filesystem::path>& override) {
  if (override && !override->empty()) return *override;
  if (settings.db && !settings.db->empty()) return *settings.db;
  return data_folder / "brindo.db";
}

std::vector<BackupFolder> backup_folders(const Settings& settings,
                                         const std::filesystem::path& data_folder,
                                         const std::filesystem::path& db_path, bool db_from_env) {
  if (db_from_env) {
    const auto folder = folder_part(db_path);
    // For "t/x.db" this is "t/backups-dev"; for a bare "x.db" it is "backups-dev" in the working
    // folder. The configured backup folders and counts play no part, so a test instance cannot
    // prune the real backups.
    return {{(folder ? *folder : data_folder) / "backups-dev", kDevBackupKeep}};
  }
  const std::uint64_t default_keep = settings.keep_backups.value_or(kDefaultBackupKeep);
  if (settings.backup_dirs.empty()) return {{data_folder / "backups", default_keep}};
  std::vector<BackupFolder> out;
  out.reserve(settings.backup_dirs.size());
  // With `keep_backups` 10, an element without a count keeps 10 and one with 3 keeps 3; an
  // explicit 0 stays 0, since only a missing count takes the default.
  for (const BackupDir& dir : settings.backup_dirs)
    out.push_back({dir.path, dir.keep.value_or(default_keep)});
  return out;
}

Status check_database_path(std::string_view path) {
  if (path.find('\0') != std::string_view::npos)
    return fail("the database path holds a NUL character", ErrorKind::kRefusedInput);
  // Only this exact text is refused: "./:memory:" names an ordinary file and passes.
  if (path == ":memory:")
    return fail("the database path \":memory:\" names no file: every change would be lost",
                ErrorKind::kRefusedInput);
  if (path.starts_with("file:"))
    return fail("the database path \"" + std::string(path) + "\" is a URI, not a file path",
                ErrorKind::kRefusedInput);
  return {};
}

Result<DataPaths> resolve_data_paths() {
  DataPaths paths;
  paths.data_folder = BRINDO_TRY(data_folder());
  paths.settings = read_settings(paths.data_folder);
  std::optional<std::filesystem::path> env_db;
  if (auto value = brindo_db_switch()) env_db = std::filesystem::path(*value);
  // Taken from the switch, not from the chosen path, so BRINDO_DB counts as a test instance even
  // when it names the same file as the settings.
  paths.db_from_env = env_db.has_value();
  paths.db = database_path(paths.settings, paths.data_folder, env_db);
  BRINDO_TRY(check_database_path(paths.db.native()));
  paths.backups = backup_folders(paths.settings, paths.data_folder, paths.db, paths.db_from_env);
  return paths;
}

Result<std::filesystem::path> settings_database_path() {
  const std::filesystem::path folder = BRINDO_TRY(data_folder());
  std::filesystem::path db = database_path(read_settings(folder), folder, std::nullopt);
  BRINDO_TRY(check_database_path(db.native()));
  return db;
}

}  // namespace brindo
