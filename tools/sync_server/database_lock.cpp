#include "sync_server/database_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "core/base/atomic_file.h"
#include "core/base/regular_file.h"

namespace brindo::sync_server {

Result<DatabaseLock> DatabaseLock::take(const std::filesystem::path& db_path) {
  std::filesystem::path path = db_path;
  path += "-lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail(file_error_text(std::generic_category().message(errno), path));
  auto file = naming_file(RegularFile::adopt(fd), path);
  if (!file) return std::unexpected(file.error());
  if (::flock(file->fd(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK)
      return fail("another sync server is running on the database " + db_path.string() +
                  " (it holds " + path.string() + ")");
    return fail(file_error_text(std::generic_category().message(errno), path));
  }
  return DatabaseLock(std::move(*file));
}

}  // namespace brindo::sync_server
