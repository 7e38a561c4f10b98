#include "core/attach/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/attach/durable_file.h"
#include "core/base/regular_file.h"
#include "core/base/uuid.h"

namespace brindo {
namespace {

// Owns a file descriptor.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Closes now and reports a failed close (a write that did not reach the file).
  int close_now() {
    const int r = ::close(fd_);
    fd_ = -1;
    return r == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

Result<std::uint64_t> copy_contents(int in, int out) {
  std::uint64_t total = 0;
  char buf[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);
    }
    if (n == 0) return total;
    if (const int err = write_all(out, std::span(reinterpret_cast<const std::uint8_t*>(buf),
                                                 static_cast<std::size_t>(n))))
      return fail_errno(err);
    total += static_cast<std::uint64_t>(n);
  }
}

}  // namespace

Status create_private_folders(const std::filesystem::path& folder) {
  std::filesystem::path built;
  for (const auto& piece : folder) {
    built /= piece;
    if (piece.empty() || piece == "/" || piece == "." || piece == "..") continue;
    if (::mkdir(built.c_str(), 0700) == 0) continue;
    if (errno != EEXIST) return fail_errno(errno);
    struct stat st {};
    if (::stat(built.c_str(), &st) != 0) return fail_errno(errno);
    if (!S_ISDIR(st.st_mode)) return fail_errno(ENOTDIR);
  }
  return {};
}

Result<std::uint64_t> copy_file_via(const std::filesystem::path& source,
                                    const std::filesystem::path& target,
                                    const std::filesystem::path& scratch_dir) {
  const RegularFile in = BRINDO_TRY(open_regular_file(source));

  const std::filesystem::path temp = scratch_dir / (".copy-" + new_uuid() + ".partial");
  Fd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!out.ok()) return fail_errno(errno);

  auto copied = copy_contents(in.fd(), out.get());
  int err = copied && ::fsync(out.get()) != 0 ? errno : 0;
  if (copied && err == 0) err = out.close_now();
  if (copied && err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (!copied || err != 0) {
    ::unlink(temp.c_str());
    if (!copied) return copied;
    return fail_errno(err);
  }
  BRINDO_TRY(sync_folder(target.parent_path()));
  return copied;
}

}  // namespace brindo
