#pragma once
// Reading a file whose path someone else chose: a file the user picked, an import folder's
// files, the settings file, a token file, a downloaded package. The open never waits (a FIFO
// planted under the name cannot hold the caller up), the opened file itself must be a regular
// file (checked with fstat, so a link to /dev/zero or a device is refused, and a swap after a
// check by name changes nothing), and reading stops at a cap the caller gives, so the memory
// spent is bounded whatever the file holds or grows to meanwhile.
//
// None of this takes a lock; callers that hold the store lock read before or after their store
// step, never inside it.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/error.h"

namespace brindo {

// Whether the path's last component may be a symbolic link (followed) or not (refused with the
// system's "Too many levels of symbolic links").
enum class FinalLink { kFollow, kRefuse };

// An open regular file, closed when it goes. Move-only.
class RegularFile {
 public:
  RegularFile() = default;
  ~RegularFile();
  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  // Takes `fd` (an open descriptor) and keeps it when fstat finds a regular file; otherwise
  // closes it and fails with "not a regular file" (or the system's message when fstat fails).
  [[nodiscard]] static Result<RegularFile> adopt(int fd);

  int fd() const { return fd_; }
  // What fstat said when the file was opened.
  const struct stat& info() const { return info_; }
  std::uint64_t size() const { return static_cast<std::uint64_t>(info_.st_size); }

 private:
  int fd_ = -1;
  struct stat info_ {};
};

// Opens `path` for reading without waiting and keeps it only when it is a regular file. Fails
// with the system's message ("No such file or directory", of kind kNotFound; ...) or "not a
// regular file".
[[nodiscard]] Result<RegularFile> open_regular_file(const std::filesystem::path& path,
                                                    FinalLink link = FinalLink::kFollow);

// Reads from the file's current position until its end, but never more than `max_bytes`: the
// answer is shorter than `max_bytes` exactly when the end came first. Fails with the system's
// message.
[[nodiscard]] Result<std::string> read_at_most(const RegularFile& file, std::size_t max_bytes);

// "the file is larger than <cap> bytes": the default refusal of read_capped.
std::string file_too_large_text(std::size_t cap);

// The whole file when it holds at most `cap` bytes; more (by its size when opened, or by what
// reading finds) fails with `too_large`, or file_too_large_text(cap) when that is empty, before
// more than `cap` + 1 bytes are read.
[[nodiscard]] Result<std::string> read_capped(const RegularFile& file, std::size_t cap,
                                              std::string_view too_large = {});

// open_regular_file, then read_capped.
[[nodiscard]] Result<std::string> read_regular_file(const std::filesystem::path& path,
                                                    std::size_t cap,
                                                    std::string_view too_large = {},
                                                    FinalLink link = FinalLink::kFollow);

}  // namespace brindo
