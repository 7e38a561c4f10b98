#include "core/base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

namespace brindo {
namespace {

namespace fs = std::filesystem;

// The longest piece of the target's name a temporary name carries, so that it stays within
// the 255 bytes a name may have.
constexpr std::size_t kTemporaryStem = 64;

// A new name for a temporary file beside `target`: hidden, the start of the target's name (cut
// between characters), random, ".partial" at its end.
std::string temporary_name(const fs::path& target) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  std::string stem = target.filename().string();
  if (stem.size() > kTemporaryStem) {
    std::size_t cut = kTemporaryStem;
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    stem.resize(cut);
  }
  char suffix[17];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
  return "." + stem + "." + suffix + ".partial";
}

// Makes a new temporary file for `target` in the folder `dir`, only its owner may use until
// the mode is set, and names it in `name`. Gives the descriptor or -1 with errno.
int create_temporary(int dir, const fs::path& target, mode_t mode, std::string& name) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    name = temporary_name(target);
    const int fd =
        ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Syncs and closes `fd`, the file at `from`, and renames it over `target`; `fd` is closed
// whatever fails. Gives 0 or the first errno.
int sync_close_rename(int fd, const fs::path& from, const fs::path& target) {
  int error = ::fsync(fd) == 0 ? 0 : errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(from.c_str(), target.c_str()) != 0) error = errno;
  return error;
}

Status sync_folder_if_durable(const fs::path& target, const FileWriteOptions& options) {
  if (!options.durable) return {};
  return sync_folder(target.parent_path());
}

// The failure of a folder's open: a missing one is of kind kNotFound.
std::unexpected<Error> folder_failure(int error) {
  if (error == ENOENT) return fail(std::system_category().message(error), ErrorKind::kNotFound);
  return fail_errno(error);
}

Result<OpenFolder> open_plain_folder(const fs::path& folder) {
  const fs::path where = folder.empty() ? fs::path(".") : folder;
  const int fd = ::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return folder_failure(errno);
  return OpenFolder(fd);
}

// A write's failures are all of kind kIo, a missing folder's too.
Result<OpenFolder> as_write_failure(Result<OpenFolder> opened) {
  if (opened || opened.error().kind() != ErrorKind::kNotFound) return opened;
  return fail(opened.error().message(), ErrorKind::kIo);
}

// `folder` opened for a write with `options`: beneath `options.beneath` when one is given.
Result<OpenFolder> open_write_folder(const fs::path& folder, const FileWriteOptions& options,
                                     MakeFolders make) {
  if (options.beneath.empty()) return as_write_failure(open_plain_folder(folder));
  const fs::path base = options.beneath.lexically_normal();
  fs::path relative = (folder.empty() ? fs::path(".") : folder).lexically_normal();
  relative = relative.lexically_relative(base);
  if (relative.empty()) return fail("bad file path", ErrorKind::kRefusedInput);
  if (relative == ".") relative.clear();
  return as_write_failure(open_folder_beneath(options.beneath, relative, make));
}

// Makes `root` and the missing folders above it, owner-only; when `durable`, syncs each new
// one's name into its parent.
Status make_root(const fs::path& root, bool durable) {
  std::vector<fs::path> missing;
  struct stat st {};
  for (fs::path at = root; !at.empty() && ::stat(at.c_str(), &st) != 0; at = at.parent_path()) {
    if (errno != ENOENT) return fail_errno(errno);
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
    if (::mkdir(at->c_str(), 0700) != 0 && errno != EEXIST) return fail_errno(errno);
    if (durable) BRINDO_TRY(sync_folder(at->parent_path()));
  }
  return {};
}

}  // namespace

OpenFolder::~OpenFolder() {
  if (fd_ >= 0) ::close(fd_);
}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Result<OpenFolder> open_folder_beneath(const fs::path& root, const fs::path& relative,
                                       MakeFolders make) {
  if (relative.is_absolute()) return fail("bad file path", ErrorKind::kRefusedInput);
  for (const fs::path& piece : relative) {
    if (piece.empty() || piece == "." || piece == "..")
      return fail("bad file path", ErrorKind::kRefusedInput);
  }
  if (make != MakeFolders::kNo) BRINDO_TRY(make_root(root, make == MakeFolders::kDurably));
  OpenFolder folder = BRINDO_TRY(open_plain_folder(root));
  for (const fs::path& piece : relative) {
    bool made = false;
    if (make != MakeFolders::kNo) {
      // mkdirat never follows a link at the name: a planted one stays as it is, and the open
      // below refuses it.
      made = ::mkdirat(folder.fd(), piece.c_str(), 0700) == 0;
      if (!made && errno != EEXIST) return fail_errno(errno);
    }
    const int next =
        ::openat(folder.fd(), piece.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return folder_failure(errno);
    if (made && make == MakeFolders::kDurably && ::fsync(folder.fd()) != 0) {
      const int error = errno;
      ::close(next);
      return fail_errno(error);
    }
    folder = OpenFolder(next);
  }
  return folder;
}

int write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return 0;
}

Status sync_folder(const fs::path& folder) {
  const fs::path where = folder.empty() ? fs::path(".") : folder;
  const int fd = ::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail_errno(errno);
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  if (error != 0) return fail_errno(error);
  return {};
}

Status write_file_atomically(const fs::path& path, std::span<const std::uint8_t> bytes,
                             const FileWriteOptions& options) {
  return write_file_atomically(path, options, [&](int fd) -> Status {
    if (const int error = write_all(fd, bytes)) return fail_errno(error);
    return {};
  });
}

Status write_file_atomically(const fs::path& path, std::string_view bytes,
                             const FileWriteOptions& options) {
  return write_file_atomically(
      path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), options);
}

Status write_file_atomically(const fs::path& path, const FileWriteOptions& options,
                             const std::function<Status(int fd)>& fill) {
  const MakeFolders make = !options.make_folders ? MakeFolders::kNo
                           : options.durable     ? MakeFolders::kDurably
                                                 : MakeFolders::kYes;
  const OpenFolder folder = BRINDO_TRY(open_write_folder(path.parent_path(), options, make));
  OpenFolder own_temp_folder;
  if (!options.temp_folder.empty())
    own_temp_folder = BRINDO_TRY(open_write_folder(options.temp_folder, options, MakeFolders::kNo));
  const int temp_folder = options.temp_folder.empty() ? folder.fd() : own_temp_folder.fd();
  const std::string name = path.filename().string();

  std::string temp;
  const int fd = create_temporary(temp_folder, path, options.mode.value_or(0666), temp);
  if (fd < 0) return fail_errno(errno);
  // The mode is set before any byte is written, so that the content is never open to more
  // readers than the caller asked for.
  Status filled = options.mode && ::fchmod(fd, *options.mode) != 0 ? fail_errno(errno) : fill(fd);
  int error = 0;
  if (!filled) {
    ::close(fd);
  } else {
    error = ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::renameat(temp_folder, temp.c_str(), folder.fd(), name.c_str()) != 0)
      error = errno;
    if (error != 0) filled = fail_errno(error);
  }
  if (!filled) {
    ::unlinkat(temp_folder, temp.c_str(), 0);
    return filled;
  }
  if (options.durable && ::fsync(folder.fd()) != 0) return fail_errno(errno);
  return {};
}

Result<std::pair<int, fs::path>> create_file_beside(const fs::path& target) {
  const OpenFolder folder = BRINDO_TRY(as_write_failure(open_plain_folder(target.parent_path())));
  std::string temp;
  const int fd = create_temporary(folder.fd(), target, 0600, temp);
  if (fd < 0) return fail_errno(errno);
  return std::pair(fd, target.parent_path() / temp);
}

Status replace_file_with(const fs::path& target, const fs::path& source,
                         const FileWriteOptions& options) {
  const int fd = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return fail_errno(errno);
  if (options.mode && ::fchmod(fd, *options.mode) != 0) {
    const int error = errno;
    ::close(fd);
    return fail_errno(error);
  }
  if (const int error = sync_close_rename(fd, source, target)) return fail_errno(error);
  return sync_folder_if_durable(target, options);
}

std::string file_error_text(std::string_view message, const fs::path& path) {
  return std::string(message) + " (" + path.string() + ")";
}

}  // namespace brindo
