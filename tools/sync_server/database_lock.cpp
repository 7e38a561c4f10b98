/*
 * Takes the database lock in steps: open the file, look it up by device and inode in g_held, lock
 * one byte, record the descriptor, then lock the older "-lock" file. g_held is shared by the whole
 * process and guarded by g_mutex. release() undoes the record and closes the descriptors, whether
 * the object dies, is assigned over, or take() fails at its last step.
 */
#include "sync_server/database_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "core/base/atomic_file.h"

namespace brindo::sync_server {
namespace {

// The byte locked: past the ones SQLite locks (a gigabyte in, 512 bytes from there).
constexpr off_t kLockedByte = (off_t{1} << 30) + 4096;

// The database files this process holds the lock of, by device and inode, each with the
// descriptors of refused starts that must stay open while it is held.
struct Held {
  int fd = -1;
  std::vector<int> refused;
};
std::mutex g_mutex;
std::map<std::pair<dev_t, ino_t>, Held> g_held;

std::unexpected<Error> file_failure(int err, const std::filesystem::path& path) {
  return fail(file_error_text(std::generic_category().message(err), path));
}

std::unexpected<Error> held_elsewhere(const std::filesystem::path& db_path) {
  return fail("another sync server is running on the database " + db_path.string() +
              " (it holds a lock on that file, whatever path reaches it)");
}

// flock on the file earlier servers locked, made when absent.
Result<RegularFile> take_old_lock(const std::filesystem::path& db_path) {
  // += extends the file name and adds no path component: "data.db" becomes "data.db-lock".
  std::filesystem::path path = db_path;
  path += "-lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return file_failure(errno, path);
  auto file = naming_file(RegularFile::adopt(fd), path);
  if (!file) return std::unexpected(file.error());
  if (::flock(file->fd(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return held_elsewhere(db_path);
    return file_failure(errno, path);
  }
  return file;
}

}  // namespace

Result<DatabaseLock> DatabaseLock::take(const std::filesystem::path& db_path) {
  const int fd = ::open(db_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) return file_failure(errno, db_path);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int err = errno;
    ::close(fd);
    return S_ISREG(info.st_mode) ? file_failure(err, db_path)
                                 : fail(file_error_text("not a regular file", db_path));
  }
  const std::pair key{info.st_dev, info.st_ino};
  // Held from the lookup until g_held has the entry, so that a second start in this process finds
  // the entry and does not reach the fcntl failure below, which closes its descriptor.
  std::unique_lock lock(g_mutex);
  if (const auto it = g_held.find(key); it != g_held.end()) {
    it->second.refused.push_back(fd);
    return held_elsewhere(db_path);
  }
  // Zeroed because F_OFD_SETLK requires l_pid to be 0.
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = kLockedByte;
  range.l_len = 1;
  if (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
    const int err = errno;
    ::close(fd);  // no lock of this process's is on the file
    // A conflicting lock may be reported as either of these errors.
    if (err == EAGAIN || err == EACCES) return held_elsewhere(db_path);
    return file_failure(err, db_path);
  }
  g_held[key].fd = fd;
  // Must come before the old lock is tried: if that fails, the destructor of `taken` calls
  // release(), which locks g_mutex again and would deadlock.
  lock.unlock();
  DatabaseLock taken(fd, RegularFile());
  taken.old_lock_ = BRINDO_TRY(take_old_lock(db_path));
  return taken;
}

DatabaseLock::DatabaseLock(DatabaseLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), old_lock_(std::move(other.old_lock_)) {}

DatabaseLock& DatabaseLock::operator=(DatabaseLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
    old_lock_ = std::move(other.old_lock_);
  }
  return *this;
}

DatabaseLock::~DatabaseLock() { release(); }

void DatabaseLock::release() {
  // Default-made and moved-from objects hold -1 and own no entry.
  if (fd_ < 0) return;
  const std::lock_guard lock(g_mutex);
  // The object does not keep its key, so the entry is found by descriptor, which is unique while
  // open.
  for (auto it = g_held.begin(); it != g_held.end(); ++it) {
    if (it->second.fd != fd_) continue;
    // Closing these drops the process's record locks on the file, so SQLite must have closed the
    // database by now.
    for (const int refused : it->second.refused) ::close(refused);
    g_held.erase(it);
    break;
  }
  ::close(std::exchange(fd_, -1));
}

}  // namespace brindo::sync_server
