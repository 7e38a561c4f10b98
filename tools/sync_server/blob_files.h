#pragma once
// Large blobs kept as files of their own in a folder beside the database ("PATH-blobs"), so
// that storing one (tens of megabytes written and flushed to the disk) happens before the
// database is touched and without its lock; the blob's row then names the file and holds only
// its size. A file is written once under a new random name, on the disk before its row is
// committed, and only read after that. A file no row names (its push refused after the file was
// written, or the process ended between the two) is removed when the server next starts.
// Thread-safe: nothing here keeps state but the folder's path.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/base/regular_file.h"
#include "sync_server/server_db.h"

namespace brindo::sync_server {

// Blobs of more bytes than this are kept as files; smaller ones stay in their rows.
inline constexpr std::size_t kBlobFileBytes = std::size_t{1} << 20;

class BlobFiles {
 public:
  // The folder for the database at `db_path`, made (owner-only) when absent.
  static Result<BlobFiles> open(const std::filesystem::path& db_path);

  // The file `name` open for reading, which must be a regular file (not a link) holding exactly
  // `size` bytes: one changed or replaced since it was stored is refused rather than served.
  Result<RegularFile> open(std::string_view name, std::size_t size) const;
  // Removes the file `name`; a missing one is no failure.
  void remove(std::string_view name) const;
  // Removes every file of the folder whose name is not in `kept`.
  Status remove_all_but(const std::set<std::string>& kept) const;
  // The rows of `named` whose file is not there, or holds another number of bytes.
  std::vector<NamedBlobFile> missing(const std::vector<NamedBlobFile>& named) const;

  const std::filesystem::path& folder() const { return folder_; }

 private:
  explicit BlobFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::filesystem::path folder_;
};

// A blob file written for a push that is not yet stored: removed when it goes, unless kept.
class PendingBlobFile {
 public:
  PendingBlobFile(const BlobFiles& files, std::string name)
      : files_(&files), name_(std::move(name)) {}
  ~PendingBlobFile() {
    if (files_) files_->remove(name_);
  }
  PendingBlobFile(const PendingBlobFile&) = delete;
  PendingBlobFile& operator=(const PendingBlobFile&) = delete;

  const std::string& name() const { return name_; }
  // The row that names the file is committed: the file stays.
  void keep() { files_ = nullptr; }

 private:
  const BlobFiles* files_;
  std::string name_;
};

}  // namespace brindo::sync_server
