#include "core/settings/owner_only.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "core/base/atomic_file.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kGroupAndOthers = S_IRWXG | S_IRWXO;

void keep_first(std::optional<Error>& first, const std::string& text, const fs::path& path) {
  if (!first) first = Error(text + " (" + path.string() + ")", ErrorKind::kIo);
}

// The system's text for errno now.
std::string errno_text() { return std::generic_category().message(errno); }

// Clears the group's and others' bits of one entry; a link is left alone unless `follow`. The
// first failure is kept in `first`.
void restrict_entry(const fs::path& path, bool follow, std::optional<Error>& first) {
  struct stat st {};
  if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
    if (errno != ENOENT) keep_first(first, errno_text(), path);
    return;
  }
  if (S_ISLNK(st.st_mode) || (st.st_mode & kGroupAndOthers) == 0) return;
  if (::chmod(path.c_str(), st.st_mode & 07700) != 0) keep_first(first, errno_text(), path);
}

}  // namespace

Status make_tree_owner_only(const fs::path& root) {
  // The root itself may be a link (a data folder kept on another disk): its target is ours.
  std::error_code ec;
  const fs::file_status status = fs::status(root, ec);
  if (ec || !fs::exists(status)) return {};
  std::optional<Error> first;
  restrict_entry(root, true, first);
  if (fs::is_directory(status)) {
    fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && walk != fs::recursive_directory_iterator(); walk.increment(ec)) {
      restrict_entry(walk->path(), false, first);
    }
    if (ec) keep_first(first, ec.message(), root);
  }
  if (first) return fail(*first);
  return {};
}

Status make_database_owner_only(const fs::path& db) {
  std::optional<Error> first;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    fs::path file = db;
    file += suffix;
    restrict_entry(file, true, first);
  }
  if (first) return fail(*first);
  return {};
}

Status write_owner_only_file(const fs::path& file, std::string_view bytes) {
  return write_file_atomically(file, bytes, {.mode = 0600});
}

}  // namespace brindo
