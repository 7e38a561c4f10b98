#include "sync_server/blob_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <span>
#include <system_error>
#include <utility>

#include "core/base/atomic_file.h"
#include "sync_server/credentials.h"

namespace brindo::sync_server {
namespace {

// How much of a file is written to the disk at once.
constexpr std::size_t kStretch = std::size_t{4} << 20;

}  // namespace

Result<BlobFileWriter> BlobFileWriter::start(const BlobFiles& files) {
  auto [fd, path] =
      BRINDO_TRY(naming_file(create_file_beside(files.folder() / new_random_id()), files.folder()));
  return BlobFileWriter(files, fd, std::move(path));
}

BlobFileWriter::BlobFileWriter(BlobFileWriter&& other) noexcept
    : files_(other.files_),
      fd_(std::exchange(other.fd_, -1)),
      path_(std::exchange(other.path_, {})),
      written_(other.written_),
      on_disk_(other.on_disk_) {}

BlobFileWriter::~BlobFileWriter() {
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty()) files_->remove(path_.filename().string());
}

std::unexpected<Error> BlobFileWriter::failure(int error) const {
  return fail(file_error_text(std::system_category().message(error), path_));
}

Status BlobFileWriter::append(std::string_view bytes) {
  const std::span piece(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (const int error = write_all(fd_, piece); error != 0) return failure(error);
  written_ += bytes.size();
  return write_back(false);
}

Status BlobFileWriter::write_back(bool all) {
  const std::size_t pending = written_ - on_disk_;
  if (pending == 0 || (!all && pending < kStretch)) return {};
  // The stretch is written and waited for here, on the pushing thread, instead of all at once
  // in the final sync.
  if (::sync_file_range(
          fd_, static_cast<off_t>(on_disk_), static_cast<off_t>(pending),
          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) != 0)
    return failure(errno);
  on_disk_ = written_;
  return {};
}

Result<std::string> BlobFileWriter::finish() {
  BRINDO_TRY(write_back(true));
  std::string name = new_random_id();
  const std::filesystem::path target = files_->folder() / name;
  // The descriptor stays open until the file is named: replace_file_with syncs it by its path.
  if (auto named = replace_file_with(target, path_, {.mode = 0600, .durable = true}); !named) {
    // A folder that could not be synced leaves the file named: it goes now, not at the next
    // start, since the space it takes may be what the disk lacks.
    files_->remove(name);
    return std::unexpected(naming_file(std::move(named), target).error());
  }
  ::close(std::exchange(fd_, -1));
  path_.clear();
  return name;
}

}  // namespace brindo::sync_server
