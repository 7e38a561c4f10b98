#pragma once
// A pushed blob as its request's body arrives. Up to kBlobFileBytes it is kept in memory, to be
// stored in its row; once it grows past that it goes to a file of its own as it comes
// (blob_file_writer.h), so a push holds at most that much of it, whatever its size. Before the
// first byte goes to a file the push's checks run (`trial`) and may refuse it, so that a push
// bound to be refused writes no file. Used by one thread at a time.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sync_server/blob_file_writer.h"
#include "sync_server/blob_files.h"
#include "sync_server/sync_service.h"

namespace brindo::sync_server {

class PushedBlob {
 public:
  // `trial` is given the bytes that have come so far; `failed` makes the refusal of a file that
  // could not be written (the disk may have filled).
  using Trial = std::function<Checked<void>(std::size_t arrived)>;
  using Failed = std::function<Reply(const Error&)>;
  PushedBlob(const BlobFiles& files, Trial trial, Failed failed)
      : files_(&files), trial_(std::move(trial)), failed_(std::move(failed)) {}

  // The next bytes of the blob: a refusal of the trial, or `failed`'s when the file cannot be
  // written.
  Checked<void> add(std::string_view bytes);
  // All of the blob has come: its file, if it has one, is synced and named.
  Checked<void> finish();

  std::size_t size() const { return size_; }
  // Whether the blob goes to a file of its own (its trial has been made).
  bool in_file() const { return writer_.has_value() || file_ != nullptr; }
  // The bytes, of a blob kept in memory.
  std::string_view data() const { return data_; }
  // The file holding the bytes once finished, or null.
  PendingBlobFile* file() const { return file_.get(); }

 private:
  // `status` of a write to the file, as the push's answer.
  Checked<void> written(const Status& status) const;

  const BlobFiles* files_;
  Trial trial_;
  Failed failed_;
  std::size_t size_ = 0;
  std::string data_;
  std::optional<BlobFileWriter> writer_;
  std::unique_ptr<PendingBlobFile> file_;
};

}  // namespace brindo::sync_server
