#pragma once
// Keeping a backup folder to its number of snapshots.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/base/error.h"

namespace brindo {

// The snapshots in `folder` (entries whose name passes is_backup_name), in listing order.
// Entries the listing cannot read are passed over. Fails with the system's error when the
// folder cannot be listed.
[[nodiscard]] Result<std::vector<std::filesystem::path>> backup_files(
    const std::filesystem::path& folder);

// Removes the oldest snapshots of `folder` (by name, which orders by day) until at most `keep`
// remain. A removal that fails stops it with "removing old backup <path>" over the system's
// error; the snapshots not yet removed stay.
[[nodiscard]] Status prune_backups(const std::filesystem::path& folder, std::uint64_t keep);

}  // namespace brindo
