#pragma once
// Raw DEFLATE (RFC 1951: no zlib or gzip framing, no checksum), as envelopes carry it.

#include <cstddef>
#include <span>

#include "core/base/error.h"
#include "net/bytes.h"

namespace brindo {

// Inflating stops with "sync data too large" past this many bytes, so that a small hostile
// stream cannot exhaust memory.
inline constexpr std::size_t kMaxInflatedSize = 64u << 20;

// Compresses `data` at level 6 into one finished stream. Fails only with zlib's own error text.
[[nodiscard]] Result<Bytes> deflate_raw(std::span<const std::uint8_t> data);

// Inflates one stream from the start of `data`; bytes after the end of the stream are ignored.
// Errors: "corrupt deflate stream", "incomplete deflate stream", "sync data too large".
[[nodiscard]] Result<Bytes> inflate_raw(std::span<const std::uint8_t> data,
                                        std::size_t limit = kMaxInflatedSize);

}  // namespace brindo
