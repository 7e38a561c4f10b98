#pragma once
// A pull page's JSON text, made piece by piece while it is written to the client, so that a page
// of large blobs costs a piece's memory, not the page's: a blob kept in a file is read from it a
// piece at a time and each piece is encoded as it goes. The text is the one the whole page would
// give as JSON: an account's page is `[{"seq","device","blob"}, ...]`, a space's
// `{"blobs":[...],"closed":bool}`, blobs in base64, and its length is known before it is made.
// Used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/regular_file.h"

namespace brindo::sync_server {

class PullPage {
 public:
  // One blob of the page: its bytes, or the open file holding its `size` bytes.
  struct Item {
    std::int64_t seq = 0;
    std::string device;
    std::string data;
    std::optional<RegularFile> file;
    std::int64_t size = 0;
  };

  // `closed`: a space's page, with its state; none: an account's. `corrupt`: every blob's last
  // byte has one bit flipped (a test fault).
  PullPage(std::vector<Item> items, std::optional<bool> closed, bool corrupt);

  // The bytes of the whole text.
  std::size_t size() const { return size_; }
  // The next piece of the text, at most about 64 KiB; empty once the text has all been given.
  // Fails when a blob's file cannot be read.
  Result<std::string> next();

 private:
  // The raw bytes [offset, offset + length) of `item`'s blob.
  Result<std::string> blob_bytes(const Item& item, std::size_t offset, std::size_t length) const;

  std::vector<Item> items_;
  std::optional<bool> closed_;
  bool corrupt_;
  std::size_t size_ = 0;
  // Where the text has got to: the item, whether its head was given, and its blob bytes given.
  std::size_t item_ = 0;
  bool started_ = false;
  bool in_blob_ = false;
  std::size_t blob_offset_ = 0;
  bool done_ = false;
};

}  // namespace brindo::sync_server
