/*
 * Passes the call to the snapshot writer and reduces each of its results to success or error,
 * keeping their order so that callers can match them to folders.
 */
#include "shell/backups.h"

#include "backups/backup_all.h"

namespace brindo {

std::vector<Status> SnapshotBackups::backup_all(Connection& conn,
                                                const std::vector<std::filesystem::path>& folders,
                                                std::uint64_t keep, std::string_view date) {
  std::vector<Status> statuses;
  for (auto& result : brindo::backup_all(conn, folders, keep, date)) {
    if (result) {
      statuses.emplace_back();
    } else {
      // The error is moved on whole, so its kind still tells the backup thread about damage.
      statuses.push_back(fail(std::move(result).error()));
    }
  }
  return statuses;
}

}  // namespace brindo
