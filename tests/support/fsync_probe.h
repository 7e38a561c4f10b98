#pragma once
// Watches what a test's code syncs to the disk. Include this header in exactly one source file
// of a test binary: it defines fsync itself, in front of the C library's, records every call
// with the path the descriptor names at that moment, and passes the call on (or, when asked,
// fails a folder's sync as a disk or a file system can).

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace brindo::testing {

struct SyncedPath {
  std::filesystem::path path;  // what the descriptor named when it was synced
  bool folder = false;
};

class FsyncProbe {
 public:
  static FsyncProbe& instance() {
    static FsyncProbe probe;
    return probe;
  }
  // Forgets the calls and fails no more syncs.
  void clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
    folder_error_ = 0;
  }
  // Every later sync of a folder fails with `error` (0: none), without reaching the disk.
  void fail_folders_with(int error) {
    std::lock_guard lock(mutex_);
    folder_error_ = error;
  }
  std::vector<SyncedPath> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // Index of the first call on `path`, or -1.
  int index_of(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < calls_.size(); ++i)
      if (calls_[i].path == path) return static_cast<int>(i);
    return -1;
  }
  // Records a call; gives the errno it must fail with, or 0 to pass it on.
  int record(int fd) {
    struct stat st {};
    const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    std::lock_guard lock(mutex_);
    if (n > 0)
      calls_.push_back(SyncedPath{std::string(target, static_cast<std::size_t>(n)), folder});
    return folder ? folder_error_ : 0;
  }

 private:
  std::mutex mutex_;
  std::vector<SyncedPath> calls_;
  int folder_error_ = 0;
};

}  // namespace brindo::testing

extern "C" int fsync(int fd) {
  using Real = int (*)(int);
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fsync"));
  if (const int error = brindo::testing::FsyncProbe::instance().record(fd)) {
    errno = error;
    return -1;
  }
  return real(fd);
}
