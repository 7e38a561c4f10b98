#include "backups/write_backup.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "backups/backup_names.h"
#include "core/base/atomic_file.h"
#include "core/store/quick_check.h"
#include "core/store/store.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;

// Removes the temporary file when it goes out of scope, unless it was renamed, and with it the
// rollback journal SQLite keeps beside it while it writes the copy: a copy that failed on a full
// disk can leave that journal behind.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove(path_, ignored);
    fs::remove(fs::path(path_.string() + "-journal"), ignored);
  }

  // An empty file of a name no other file has, only the owner may read, for vacuum_into to
  // fill: SQLite writes into an empty file it finds and keeps its mode, so the copy is never
  // readable by others, not even for a moment. `pattern` is made absolute first, so that a
  // folder whose name starts with "file:" is never read as a URI.
  Status create(const std::string& pattern) {
    std::error_code ec;
    std::string name = fs::absolute(pattern, ec).string();
    if (ec) return fail(ec.message(), ErrorKind::kIo);
    int fd = ::mkostemps(name.data(), kPartialSuffixLength, O_CLOEXEC);
    if (fd < 0) return fail_errno(errno);
    ::close(fd);
    path_ = name;
    return {};
  }
  const fs::path& path() const { return path_; }
  std::string text() const { return path_.string(); }
  void keep() { path_.clear(); }

 private:
  fs::path path_;
};

Status check_copy(const fs::path& copy) {
  auto reader = BRINDO_TRY(open_store_reader(copy.string()));
  auto problem = BRINDO_TRY(quick_check(reader));
  if (problem) {
    return fail(
        "the new copy fails its check (" + *problem + "), so the older backups stay as they are",
        ErrorKind::kCorrupt);
  }
  return {};
}

}  // namespace

Status write_backup(Connection& conn, const fs::path& destination) {
  std::error_code ec;
  if (fs::path folder = destination.parent_path(); !folder.empty()) {
    fs::create_directories(folder, ec);
    if (ec) return fail(Error::wrap("creating " + folder.string(), Error(ec.message())));
  }
  const std::string pattern = partial_pattern(destination);
  TemporaryFile partial;
  BRINDO_TRY(with_context(partial.create(pattern), "backing up to " + pattern));
  const std::string context = "backing up to " + partial.text();
  BRINDO_TRY(with_context(vacuum_into(conn, partial.text()), context));
  BRINDO_TRY(with_context(check_copy(partial.path()), context));
  // Durable, since older snapshots are pruned once this one is in place.
  BRINDO_TRY(replace_file_with(destination, partial.path(), {.durable = true}));
  partial.keep();
  return {};
}

}  // namespace brindo
