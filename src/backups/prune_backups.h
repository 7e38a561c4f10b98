#pragma once
// Keeping a backup folder to its number of snapshots.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/base/error.h"

namespace brindo {

// The snapshots in `folder` up to the day `today`: the plain files (not folders or links, which
// this program never makes) whose names pass is_backup_name and whose day is not later than
// `today`, in listing order. A snapshot named with a later day (written while the clock was
// wrong, or copied in by hand) is left out, so it can never push today's out. Entries the
// listing cannot read are passed over. Fails with the system's error when the folder cannot be
// listed.
[[nodiscard]] Result<std::vector<std::filesystem::path>> backup_files(
    const std::filesystem::path& folder, std::string_view today);

// Removes the oldest of backup_files(folder, today) (by name, which orders by day) until at
// most `keep` remain. Each removal is tried; when one fails, the result is "removing old backup
// <path>" over the system's error for the first that failed, and the rest were still tried.
[[nodiscard]] Status prune_backups(const std::filesystem::path& folder, std::uint64_t keep,
                                   std::string_view today);

// Removes the temporary files (is_partial_name, plain files only) that a snapshot cut short
// left in `folder`. Failures are passed over: the next day tries again.
void remove_leftovers(const std::filesystem::path& folder);

}  // namespace brindo
