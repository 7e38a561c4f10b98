#include "updater/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace brindo {
namespace {

// Opens a new file with a random name beside `target`; the name goes to `temp`.
int create_temp_beside(const std::filesystem::path& target, std::filesystem::path& temp) {
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    temp = target.parent_path() /
           ("." + target.filename().string() + ".new-" + std::to_string(random() % 1000000000u));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string file_error_text(int error_number, const std::filesystem::path& path) {
  return std::string(std::strerror(error_number)) + " (" + path.string() + ")";
}

Status replace_file(const std::filesystem::path& target, std::string_view bytes,
                    std::optional<mode_t> mode) {
  std::filesystem::path temp;
  const int fd = create_temp_beside(target, temp);
  if (fd < 0) return fail(file_error_text(errno, target.parent_path()));

  const bool written =
      (!mode || ::fchmod(fd, *mode) == 0) && write_all(fd, bytes) && ::fsync(fd) == 0;
  int error = written ? 0 : errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return fail(file_error_text(error, target));
  }
  // The rename is durable once the folder is flushed; a folder that cannot be flushed still
  // holds the complete new file.
  if (const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace brindo
