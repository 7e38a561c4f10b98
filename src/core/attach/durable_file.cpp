/*
 * Syncs the contents before the rename and the folder after it, passing errno values between
 * helpers and turning them into a failed Status only in the outer functions.
 */
#include "core/attach/durable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace brindo {
namespace {

// Writes, syncs and closes; gives 0 or the first errno.
int write_synced(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  int err = write_all(fd, bytes);
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  // Closes even after a failure, yet keeps the earlier error, which is the cause.
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

}  // namespace

int write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Of 100 bytes with 60 taken, the next round writes the last 40.
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return 0;
}

Status sync_folder(const std::filesystem::path& folder) {
  const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : folder;
  const int fd = ::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail_errno(errno);
  // Saved before close, which may overwrite errno.
  const int err = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  if (err != 0) return fail_errno(err);
  return {};
}

Status write_file_durably(const std::filesystem::path& target, const std::filesystem::path& temp,
                          std::span<const std::uint8_t> bytes) {
  int err = write_synced(temp, bytes);
  if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return fail_errno(err);
  }
  // The rename has happened, so a failure from here leaves the new contents in place.
  return sync_folder(target.parent_path());
}

}  // namespace brindo
