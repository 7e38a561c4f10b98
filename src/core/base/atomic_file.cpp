#include "core/base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace brindo {
namespace {

namespace fs = std::filesystem;

// Opens the temporary file a write goes through and names it in `temp`: the caller's, cut to
// nothing, or a new one of a random name beside `target`. Gives the descriptor or -1 with errno.
int open_temporary(const fs::path& target, const FileWriteOptions& options, fs::path& temp) {
  const mode_t mode = options.mode.value_or(0666);
  if (!options.temp.empty()) {
    temp = options.temp;
    return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  }
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    temp = target.parent_path() /
           ("." + target.filename().string() + ".new-" + std::to_string(random() % 1000000000u));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Syncs and closes `fd`, the file at `from`, and renames it over `target`; `fd` is closed
// whatever fails. Gives 0 or the first errno.
int sync_close_rename(int fd, const fs::path& from, const fs::path& target) {
  int error = ::fsync(fd) == 0 ? 0 : errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(from.c_str(), target.c_str()) != 0) error = errno;
  return error;
}

Status sync_folder_if_durable(const fs::path& target, const FileWriteOptions& options) {
  if (!options.durable) return {};
  return sync_folder(target.parent_path());
}

}  // namespace

int write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return 0;
}

Status sync_folder(const fs::path& folder) {
  const fs::path where = folder.empty() ? fs::path(".") : folder;
  const int fd = ::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail_errno(errno);
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  if (error != 0) return fail_errno(error);
  return {};
}

Status write_file_atomically(const fs::path& path, std::span<const std::uint8_t> bytes,
                             const FileWriteOptions& options) {
  return write_file_atomically(path, options, [&](int fd) -> Status {
    if (const int error = write_all(fd, bytes)) return fail_errno(error);
    return {};
  });
}

Status write_file_atomically(const fs::path& path, std::string_view bytes,
                             const FileWriteOptions& options) {
  return write_file_atomically(
      path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), options);
}

Status write_file_atomically(const fs::path& path, const FileWriteOptions& options,
                             const std::function<Status(int fd)>& fill) {
  fs::path temp;
  const int fd = open_temporary(path, options, temp);
  if (fd < 0) return fail_errno(errno);
  // The mode is set before any byte is written, so that the content is never open to more
  // readers than the caller asked for, even in a file that was already there under `temp`.
  Status filled = options.mode && ::fchmod(fd, *options.mode) != 0 ? fail_errno(errno) : fill(fd);
  if (!filled) {
    ::close(fd);
  } else if (const int error = sync_close_rename(fd, temp, path)) {
    filled = fail_errno(error);
  }
  if (!filled) {
    ::unlink(temp.c_str());
    return filled;
  }
  return sync_folder_if_durable(path, options);
}

Result<std::pair<int, fs::path>> create_file_beside(const fs::path& target) {
  fs::path temp;
  const int fd = open_temporary(target, FileWriteOptions{.mode = 0600}, temp);
  if (fd < 0) return fail_errno(errno);
  return std::pair(fd, temp);
}

Status replace_file_with(const fs::path& target, const fs::path& source,
                         const FileWriteOptions& options) {
  const int fd = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return fail_errno(errno);
  if (options.mode && ::fchmod(fd, *options.mode) != 0) {
    const int error = errno;
    ::close(fd);
    return fail_errno(error);
  }
  if (const int error = sync_close_rename(fd, source, target)) return fail_errno(error);
  return sync_folder_if_durable(target, options);
}

std::string file_error_text(std::string_view message, const fs::path& path) {
  return std::string(message) + " (" + path.string() + ")";
}

}  // namespace brindo
