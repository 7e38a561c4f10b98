/*
 * Turns the file system's block counts into a byte budget for copies, a snapshot that sets nothing
 * aside on the disk, and words the refusals in whole megabytes.
 */
#include "core/attach/copy_room.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace brindo {
namespace {

constexpr std::uint64_t kMb = std::uint64_t{1} << 20;

std::string mb_text(std::uint64_t mb) { return std::to_string(mb) + " MB"; }

constexpr const char* kKeptFree = " (the rest stays free for the database and other files)";

}  // namespace

Result<std::uint64_t> copy_room(const std::filesystem::path& folder) {
  std::filesystem::path asked = folder.empty() ? std::filesystem::path(".") : folder;
  struct statvfs disk {};
  // A missing "a/b" is asked as "a/b", "a", then "."; an error other than ENOENT ends the climb.
  while (::statvfs(asked.c_str(), &disk) != 0) {
    if (errno != ENOENT || !asked.has_relative_path()) return fail_errno(errno);
    asked = asked.parent_path().empty() ? std::filesystem::path(".") : asked.parent_path();
  }
  const std::uint64_t unit = disk.f_frsize != 0 ? disk.f_frsize : disk.f_bsize;
  const std::uint64_t free = static_cast<std::uint64_t>(disk.f_bavail) * unit;
  const std::uint64_t size = static_cast<std::uint64_t>(disk.f_blocks) * unit;
  // A 4 GiB disk keeps about 205 MiB; from 10 GiB up the 512 MiB cap applies.
  const std::uint64_t reserve = std::min(kMaxCopyReserve, size / kCopyReserveDivisor);
  // The values are unsigned, so subtracting past zero would wrap to a huge room.
  return free > reserve ? free - reserve : 0;
}

Status check_fits(std::uint64_t size, std::uint64_t room) {
  if (size <= room) return {};
  // Size rounds up and room rounds down, so the refused file reads as larger: one byte over 10 MiB
  // shows 11 against 10.
  return fail("not enough free space: the file is " + mb_text((size + kMb - 1) / kMb) +
                  ", and the disk it is copied to takes only " + mb_text(room / kMb) + " more" +
                  kKeptFree,
              ErrorKind::kIo);
}

Error larger_than_room(std::uint64_t room) {
  return Error("not enough free space: the file holds more than the " + mb_text(room / kMb) +
                   " the disk it is copied to takes" + kKeptFree,
               ErrorKind::kIo);
}

}  // namespace brindo
