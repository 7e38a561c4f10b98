#include "core/attach/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <span>

#include "core/attach/durable_file.h"

namespace brindo {
namespace {

// Opens a new file with a random name beside `target`, created with `mode` (less the umask);
// the name goes to `temp`.
int create_temp_beside(const std::filesystem::path& target, std::filesystem::path& temp,
                       mode_t mode) {
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    temp = target.parent_path() /
           ("." + target.filename().string() + ".new-" + std::to_string(random() % 1000000000u));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// write_all of durable_file.h, with errno set on failure.
bool write_bytes(int fd, std::string_view bytes) {
  const int error =
      write_all(fd, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  errno = error;
  return error == 0;
}

// Renames `from` over `target` and flushes the folder; the rename is durable once the folder is
// flushed, and a folder that cannot be flushed still holds the complete new file.
Status rename_into_place(const std::filesystem::path& from, const std::filesystem::path& target) {
  if (::rename(from.c_str(), target.c_str()) != 0)
    return fail(file_error_text(errno, target), ErrorKind::kIo);
  if (const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace

std::string file_error_text(int error_number, const std::filesystem::path& path) {
  return std::string(std::strerror(error_number)) + " (" + path.string() + ")";
}

Status replace_file(const std::filesystem::path& target, std::string_view bytes,
                    std::optional<mode_t> mode) {
  std::filesystem::path temp;
  const int fd = create_temp_beside(target, temp, 0666);
  if (fd < 0) return fail(file_error_text(errno, target.parent_path()), ErrorKind::kIo);

  const bool written =
      (!mode || ::fchmod(fd, *mode) == 0) && write_bytes(fd, bytes) && ::fsync(fd) == 0;
  int error = written ? 0 : errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return fail(file_error_text(error, target), ErrorKind::kIo);
  }
  auto renamed = rename_into_place(temp, target);
  if (!renamed) ::unlink(temp.c_str());
  return renamed;
}

Result<std::pair<int, std::filesystem::path>> create_file_beside(
    const std::filesystem::path& target) {
  std::filesystem::path temp;
  const int fd = create_temp_beside(target, temp, 0600);
  if (fd < 0) return fail(file_error_text(errno, target.parent_path()), ErrorKind::kIo);
  return std::pair(fd, temp);
}

Status replace_file_with(const std::filesystem::path& target, const std::filesystem::path& source,
                         mode_t mode) {
  const int fd = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return fail(file_error_text(errno, source), ErrorKind::kIo);
  int error = ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0 ? 0 : errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return fail(file_error_text(error, source), ErrorKind::kIo);
  return rename_into_place(source, target);
}

}  // namespace brindo
