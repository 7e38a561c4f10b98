/*
 * Opens a file without waiting, keeps it only when fstat on the open descriptor finds a regular
 * file, and reads it under a byte cap. The descriptor goes from open into adopt, which owns it
 * from then on. The size noted there serves as an early refusal and a first reservation; the bytes
 * actually read decide.
 */
#include "core/base/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

namespace brindo {

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Leaves -1 behind, so that just one of the two objects closes the descriptor.
RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), info_(other.info_) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    info_ = other.info_;
  }
  return *this;
}

Result<RegularFile> RegularFile::adopt(int fd) {
  RegularFile file;
  // Owned before the checks, so that either failing return closes the descriptor through the
  // destructor.
  file.fd_ = fd;
  if (::fstat(fd, &file.info_) != 0) return fail_errno(errno);
  if (!S_ISREG(file.info_.st_mode)) return fail("not a regular file", ErrorKind::kIo);
  return file;
}

Result<RegularFile> open_regular_file(const std::filesystem::path& path, FinalLink link) {
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  if (link == FinalLink::kRefuse) flags |= O_NOFOLLOW;
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    const int err = errno;
    Error error = fail_errno(err).error();
    return fail(err == ENOENT ? Error(error.message(), ErrorKind::kNotFound) : std::move(error));
  }
  return RegularFile::adopt(fd);
}

Result<std::string> read_at_most(const RegularFile& file, std::size_t max_bytes) {
  std::string bytes;
  // The size the file had when opened is a good first guess, but never more than the cap.
  bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), max_bytes)));
  char buffer[64 * 1024];
  while (bytes.size() < max_bytes) {
    const std::size_t want = std::min(sizeof buffer, max_bytes - bytes.size());
    const ssize_t got = ::read(file.fd(), buffer, want);
    // A signal that interrupts the read before any byte came is no failure; the same read is tried
    // again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail_errno(errno);
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

std::string file_too_large_text(std::size_t cap) {
  return "the file is larger than " + std::to_string(cap) + " bytes";
}

Result<std::string> read_capped(const RegularFile& file, std::size_t cap,
                                std::string_view too_large) {
  auto refuse = [&] {
    return fail(too_large.empty() ? file_too_large_text(cap) : std::string(too_large),
                ErrorKind::kRefusedInput);
  };
  if (file.size() > cap) return refuse();
  // One byte past the cap tells a full file from an overlong one: with cap 10, 11 bytes are asked
  // for, and getting all 11 refuses. At the largest size_t the addition would wrap to 0.
  const std::size_t probe = cap == std::numeric_limits<std::size_t>::max() ? cap : cap + 1;
  std::string bytes = BRINDO_TRY(read_at_most(file, probe));
  if (bytes.size() > cap) return refuse();
  return bytes;
}

Result<std::string> read_regular_file(const std::filesystem::path& path, std::size_t cap,
                                      std::string_view too_large, FinalLink link) {
  const RegularFile file = BRINDO_TRY(open_regular_file(path, link));
  return read_capped(file, cap, too_large);
}

}  // namespace brindo
