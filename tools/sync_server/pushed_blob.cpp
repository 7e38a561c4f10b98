/*
 * Gathers a blob through calls of add, moving from memory to a file when it outgrows the limit,
 * and finish then seals the file.
 */
#include "sync_server/pushed_blob.h"

#include "sync_server/service_try.h"

namespace brindo::sync_server {

Checked<void> PushedBlob::written(const Status& status) const {
  if (!status) return std::unexpected(failed_(status.error()));
  return {};
}

Checked<void> PushedBlob::add(std::string_view bytes) {
  size_ += bytes.size();
  // A blob of exactly kBlobFileBytes still stays in memory.
  if (!writer_ && size_ <= kBlobFileBytes) {
    data_.append(bytes);
    return {};
  }
  if (!writer_) {
    CHECK_TRY(trial_(size_));
    auto started = BlobFileWriter::start(*files_);
    if (!started) return std::unexpected(failed_(started.error()));
    writer_.emplace(std::move(*started));
    // The bytes kept so far go in before the new ones, so the file holds them in order of arrival.
    CHECK_TRY(written(writer_->append(data_)));
    data_ = std::string();
  }
  return written(writer_->append(bytes));
}

Checked<void> PushedBlob::finish() {
  if (!writer_) return {};
  auto finished = writer_->finish();
  if (!finished) return std::unexpected(failed_(finished.error()));
  file_ = std::make_unique<PendingBlobFile>(*files_, std::move(*finished));
  writer_.reset();
  return {};
}

}  // namespace brindo::sync_server
