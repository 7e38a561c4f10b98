#pragma once
// A large blob's file written as the blob's bytes arrive, so that a push holds a piece of its
// blob in memory, not the whole. The bytes go to a hidden file in the blobs folder (blob_files.h),
// which is synced and given its name only once all have come; a writer dropped before that
// removes it (and a start removes any it left when the process ended). The disk is asked to
// write the file as it grows, and each stretch is on the disk before the next one is taken, so
// that a large blob never lays a long queue of writes before the small commits of other calls.
// Used by one thread at a time.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "sync_server/blob_files.h"

namespace brindo::sync_server {

class BlobFileWriter {
 public:
  // A new, empty file in `files`' folder.
  static Result<BlobFileWriter> start(const BlobFiles& files);
  BlobFileWriter(BlobFileWriter&& other) noexcept;
  BlobFileWriter& operator=(BlobFileWriter&&) = delete;
  ~BlobFileWriter();

  // Appends `bytes` to the file.
  Status append(std::string_view bytes);
  // Syncs the file and puts it under a new name of its own, the name synced too: the name.
  Result<std::string> finish();

 private:
  BlobFileWriter(const BlobFiles& files, int fd, std::filesystem::path path)
      : files_(&files), fd_(fd), path_(std::move(path)) {}
  // Gives what was appended since the last call to the disk, waiting until it is there, once
  // a stretch of it has gathered (all of it when `all`).
  Status write_back(bool all);
  // The failure of a system call with `error`, naming the file.
  std::unexpected<Error> failure(int error) const;

  const BlobFiles* files_;
  int fd_;
  std::filesystem::path path_;  // the hidden file; empty once named or given up
  std::size_t written_ = 0;     // bytes appended
  std::size_t on_disk_ = 0;     // of them, those known to be on the disk
};

}  // namespace brindo::sync_server
