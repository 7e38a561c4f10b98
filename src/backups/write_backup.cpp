#include "backups/write_backup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "backups/backup_names.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;

// An empty file only the owner may read, for "VACUUM INTO" to fill: SQLite writes into an
// empty file it finds and keeps its mode, so the copy is never readable by others, not even
// for a moment.
Status create_owner_only(const fs::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return fail(std::error_code(errno, std::generic_category()).message());
  ::close(fd);
  return {};
}

Status vacuum_into(Store& store, const fs::path& partial) {
  BRINDO_TRY(create_owner_only(partial));
  // An absolute name, so that a folder whose name starts with "file:" is never read as a URI.
  std::error_code ec;
  fs::path target = fs::absolute(partial, ec);
  if (ec) return fail(ec.message());
  BRINDO_TRY(store.conn.execute("VACUUM INTO ?1", {target.string()}));
  return {};
}

}  // namespace

Status write_backup(Store& store, const fs::path& destination) {
  std::error_code ec;
  if (fs::path folder = destination.parent_path(); !folder.empty()) {
    fs::create_directories(folder, ec);
    if (ec) return fail(Error::wrap("creating " + folder.string(), Error(ec.message())));
  }
  fs::path partial = partial_path(destination);
  fs::remove(partial, ec);  // a leftover of a failed attempt; usually there is none
  BRINDO_TRY(with_context(vacuum_into(store, partial), "backing up to " + partial.string()));
  fs::rename(partial, destination, ec);
  if (ec) return fail(ec.message());
  return {};
}

}  // namespace brindo
