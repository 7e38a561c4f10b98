#pragma once
// The day's snapshot into each backup folder, for the hourly backup thread.
//
// One snapshot per folder and day: a folder that already has the day's file (or anything at
// that name) is left exactly as it is, so only the first successful call of a day writes or
// prunes. Before writing, the temporary files of a snapshot cut short are removed; after
// writing, the folder is pruned to `keep` snapshots up to the day (prune_backups); a keep of 0
// still keeps the snapshot just written. A snapshot that fails its check never replaces one:
// nothing is pruned then. Only this thread calls these, on a connection of its own, which may
// be opened for reading alone (open_store_reader).

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/store/sqlite.h"

namespace brindo {

// The path of the day's snapshot in `folder`, or the error of writing it (write_backup) or of
// pruning (prune_backups; the new snapshot then stays). `day` is opaque text of fixed width
// ("YYYY-MM-DD"), so that name order is date order.
[[nodiscard]] Result<std::filesystem::path> backup_into_folder(Connection& conn,
                                                               const std::filesystem::path& folder,
                                                               std::uint64_t keep,
                                                               std::string_view day);

// backup_into_folder for each folder in order; one result per folder. A failure in one folder
// does not stop the next.
std::vector<Result<std::filesystem::path>> backup_all(
    Connection& conn, const std::vector<std::filesystem::path>& folders, std::uint64_t keep,
    std::string_view day);

}  // namespace brindo
