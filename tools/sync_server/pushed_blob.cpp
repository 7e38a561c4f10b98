#include "sync_server/pushed_blob.h"

#include "sync_server/service_try.h"

namespace brindo::sync_server {

Checked<void> PushedBlob::add(std::string_view bytes) {
  size_ += bytes.size();
  if (!writer_ && size_ <= kBlobFileBytes) {
    data_.append(bytes);
    return {};
  }
  if (!writer_) {
    CHECK_TRY(trial_(size_));
    writer_.emplace(STORE_TRY(BlobFileWriter::start(*files_)));
    STORE_TRY(writer_->append(data_));
    data_ = std::string();
  }
  STORE_TRY(writer_->append(bytes));
  return {};
}

Checked<void> PushedBlob::finish() {
  if (!writer_) return {};
  file_ = std::make_unique<PendingBlobFile>(*files_, STORE_TRY(writer_->finish()));
  writer_.reset();
  return {};
}

}  // namespace brindo::sync_server
