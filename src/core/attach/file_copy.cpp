#include "core/attach/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/attach/copy_room.h"
#include "core/base/atomic_file.h"
#include "core/base/regular_file.h"

namespace brindo {
namespace {

// Copies from `in` to `out` until the end of `in`, but never more than `limit` bytes. With
// `refuse_more`, the file is read in whole buffers (some files of /proc, pagemap among them,
// read only in multiples of their record size) and holding more than `limit` bytes fails with
// larger_than_room(limit).
Result<std::uint64_t> copy_contents(int in, int out, std::uint64_t limit, bool refuse_more) {
  std::uint64_t total = 0;
  char buf[64 * 1024];
  for (;;) {
    const std::uint64_t left = limit - total;
    if (left == 0 && !refuse_more) return total;
    const std::size_t want =
        refuse_more ? sizeof buf
                    : static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof buf));
    const ssize_t n = ::read(in, buf, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);
    }
    if (n == 0) return total;
    if (static_cast<std::uint64_t>(n) > left) return fail(larger_than_room(limit));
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
  const std::uint64_t room = BRINDO_TRY(copy_room(scratch_dir));
  BRINDO_TRY(check_fits(in.size(), room));

  // A file is copied up to the size it stated when opened, so one that grows meanwhile is not
  // followed; one that states none (a file of /proc, made as it is read) is read up to the
  // room and refused when it holds more.
  const bool sized = in.size() > 0;
  std::uint64_t copied = 0;
  BRINDO_TRY(write_file_atomically(
      target, {.mode = 0600, .durable = true, .temp_folder = scratch_dir, .beneath = scratch_dir},
      [&](int out) -> Status {
        copied = BRINDO_TRY(copy_contents(in.fd(), out, sized ? in.size() : room, !sized));
        return {};
      }));
  return copied;
}

}  // namespace brindo
