/*
 * Writes the day's snapshot into each folder in turn: the destination's name decides whether there
 * is work, then leftovers are cleared, the snapshot is written and old ones are pruned. The first
 * error ends that folder's steps, so a failed write prunes nothing.
 */
#include "backups/backup_all.h"

#include <algorithm>
#include <system_error>

#include "backups/backup_names.h"
#include "backups/prune_backups.h"
#include "backups/write_backup.h"

namespace brindo {

namespace fs = std::filesystem;

Result<fs::path> backup_into_folder(Connection& conn, const fs::path& folder, std::uint64_t keep,
                                    std::string_view day) {
  fs::path destination = folder / backup_file_name(day);
  std::error_code ec;
  // The link itself is looked at, so even a dangling one counts as present; a failed look-up
  // counts as absent and goes on to the write.
  if (fs::exists(fs::symlink_status(destination, ec))) return destination;
  remove_leftovers(folder);
  BRINDO_TRY(write_backup(conn, destination));
  // Never prune away the snapshot just written.
  BRINDO_TRY(prune_backups(folder, std::max<std::uint64_t>(keep, 1), day));
  return destination;
}

std::vector<Result<fs::path>> backup_all(Connection& conn, const std::vector<fs::path>& folders,
                                         std::uint64_t keep, std::string_view day) {
  std::vector<Result<fs::path>> results;
  results.reserve(folders.size());
  // An error is stored as that folder's result, so results[i] belongs to folders[i].
  for (const auto& folder : folders) results.push_back(backup_into_folder(conn, folder, keep, day));
  return results;
}

}  // namespace brindo
