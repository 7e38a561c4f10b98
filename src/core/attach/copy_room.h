#pragma once
// How much a copy may write on a disk. Attachments are copied onto the disk that also holds
// the database: a copy never takes the last of its free space, so the database, its log and
// everything else on that disk keep room to write.

#include <cstdint>
#include <filesystem>

#include "core/base/error.h"

namespace brindo {

// The most a single copy may keep back for the rest of the disk: 512 MiB, or 5 % of the file
// system when that is less (a small disk keeps a small reserve).
inline constexpr std::uint64_t kMaxCopyReserve = std::uint64_t{512} << 20;
inline constexpr std::uint64_t kCopyReserveDivisor = 20;

// The bytes copies into `folder` may still write: what its file system has free for ordinary
// users, less the reserve (0 when less is free). A `folder` that does not exist yet is judged
// by its nearest existing parent. Fails with the system's message.
[[nodiscard]] Result<std::uint64_t> copy_room(const std::filesystem::path& folder);

// Refuses a file of `size` bytes that does not fit in `room`: "not enough free space: the file
// is <n> MB, and the disk it is copied to takes only <m> MB more (...)".
[[nodiscard]] Status check_fits(std::uint64_t size, std::uint64_t room);

// The refusal of a file that states no size and turned out to hold more than `room` bytes.
[[nodiscard]] Error larger_than_room(std::uint64_t room);

}  // namespace brindo
