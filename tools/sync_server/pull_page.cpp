/*
 * Writes a page as JSON text over repeated calls of next, which resume from the saved item and
 * blob offset. The constructor adds up the length of the whole text without reading any blob file.
 * A failed call loses the piece it was building, so the page cannot be continued after it.
 */
#include "sync_server/pull_page.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "core/base/json.h"
#include "sync_server/credentials.h"
#include "sync_server/server_db.h"

namespace brindo::sync_server {
namespace {

// Raw bytes encoded at a time: a multiple of 3, so that only a blob's last piece is padded.
constexpr std::size_t kRawPiece = std::size_t{48} << 10;

std::string item_head(const PullPage::Item& item, bool first) {
  return std::string(first ? "" : ",") + "{\"seq\":" + std::to_string(item.seq) +
         ",\"device\":" + json_compact(Json(item.device)) + ",\"blob\":\"";
}

constexpr std::string_view kItemTail = "\"}";

std::string page_head(const std::optional<bool>& closed) { return closed ? "{\"blobs\":[" : "["; }

std::string page_tail(const std::optional<bool>& closed) {
  if (!closed) return "]";
  return *closed ? "],\"closed\":true}" : "],\"closed\":false}";
}

}  // namespace

PullPage::PullPage(std::vector<Item> items, std::optional<bool> closed, bool corrupt)
    : items_(std::move(items)), closed_(closed), corrupt_(corrupt) {
  // The sum uses the same head and tail helpers as next; a change to the text made in only one of
  // the two places would make the announced length wrong.
  size_ = page_head(closed_).size() + page_tail(closed_).size();
  for (std::size_t i = 0; i < items_.size(); ++i)
    size_ += item_head(items_[i], i == 0).size() +
             static_cast<std::size_t>(base64_size(items_[i].size)) + kItemTail.size();
}

Result<std::string> PullPage::blob_bytes(const Item& item, std::size_t offset,
                                         std::size_t length) const {
  std::string bytes;
  if (!item.file) {
    // next walks a blob by item.size, so for a blob in memory that must equal the length of data.
    bytes = item.data.substr(offset, length);
  } else {
    bytes.resize(length);
    std::size_t got = 0;
    while (got < length) {
      // pread may return fewer bytes than asked, so the loop goes on from what it got.
      const ssize_t n = ::pread(item.file->fd(), bytes.data() + got, length - got,
                                static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail_errno(errno);
      if (n == 0) return fail("the blob file is shorter than its row says");
      got += static_cast<std::size_t>(n);
    }
    // A file changed in place while it is sent: the answer is cut off rather than finished
    // with other bytes.
    struct stat info {};
    if (::fstat(item.file->fd(), &info) != 0) return fail_errno(errno);
    if (info.st_size != item.size) return fail("the blob file changed while it was sent");
  }
  // Only the piece that ends the blob is altered, and an empty blob has no byte to flip.
  if (corrupt_ && !bytes.empty() && offset + length == static_cast<std::size_t>(item.size))
    bytes.back() = static_cast<char>(bytes.back() ^ 0x01);
  return bytes;
}

Result<std::string> PullPage::next() {
  std::string piece;
  if (!started_) {
    started_ = true;
    piece = page_head(closed_);
  }
  // The limit is 49152 / 3 * 4 = 65536 characters, what one full raw piece encodes to.
  while (piece.size() < (kRawPiece / 3 * 4) && item_ < items_.size()) {
    const Item& item = items_[item_];
    if (!in_blob_) {
      piece += item_head(item, item_ == 0);
      in_blob_ = true;
      blob_offset_ = 0;
    }
    const auto size = static_cast<std::size_t>(item.size);
    if (blob_offset_ < size) {
      const std::size_t length = std::min(kRawPiece, size - blob_offset_);
      // A blob of 100000 bytes goes as 49152, 49152 and 1696 bytes. The first two encode without
      // padding, so the joined text is the base64 of the whole blob.
      piece += base64_encode(BRINDO_TRY(blob_bytes(item, blob_offset_, length)));
      blob_offset_ += length;
      continue;
    }
    piece += kItemTail;
    in_blob_ = false;
    ++item_;
  }
  // A piece already at the limit leaves the tail to the next call. done_ lets the tail out once,
  // and later calls return the empty piece that marks the end.
  if (item_ == items_.size() && !done_ && piece.size() < (kRawPiece / 3 * 4)) {
    done_ = true;
    piece += page_tail(closed_);
  }
  return piece;
}

}  // namespace brindo::sync_server
