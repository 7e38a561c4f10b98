/*
 * Compresses in one call into a buffer sized beforehand, and decompresses in chunks under a size
 * limit. Both refuse input longer than zlib's uInt counters can hold, since the casts below would
 * cut the length short. Once zlib's work has begun, both keep the error text, end the stream and
 * only then return.
 */
#include "sync/deflate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <string>

namespace brindo {
namespace {

// A negative value asks zlib for raw deflate data; 15 is the window's size as a power of two, 32
// KiB. Both directions must agree on the raw form.
constexpr int kRawWindowBits = -15;
constexpr std::size_t kChunk = std::size_t{64} << 10;

std::string zlib_error(const z_stream& stream, int code) {
  if (stream.msg != nullptr) return stream.msg;
  return zError(code);
}

}  // namespace

Result<Bytes> deflate_raw(std::span<const std::uint8_t> data) {
  if (data.size() > std::numeric_limits<uInt>::max()) return fail("sync data too large");
  z_stream stream{};
  int rc = deflateInit2(&stream, 6, Z_DEFLATED, kRawWindowBits, 8, Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) return fail(zlib_error(stream, rc));
  Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())));
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  // deflateBound gave room for the whole result, so a single Z_FINISH call must reach
  // Z_STREAM_END; any other code is a failure.
  rc = deflate(&stream, Z_FINISH);
  const std::size_t written = stream.total_out;
  const std::string message = rc == Z_STREAM_END ? "" : zlib_error(stream, rc);
  deflateEnd(&stream);
  if (rc != Z_STREAM_END) return fail(message);
  out.resize(written);
  return out;
}

Result<Bytes> inflate_raw(std::span<const std::uint8_t> data, std::size_t limit) {
  if (data.size() > std::numeric_limits<uInt>::max()) return fail("sync data too large");
  z_stream stream{};
  int rc = inflateInit2(&stream, kRawWindowBits);
  if (rc != Z_OK) return fail(zlib_error(stream, rc));
  Bytes out;
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  std::string error;
  while (true) {
    const std::size_t before = out.size();
    // Leaves room for one byte past the limit, so that too much output can be told from output
    // that just fits: with a limit of 100 the first pass offers 101 bytes. The check below keeps
    // `before` within the limit, so the room is never zero.
    const std::size_t room = std::min(kChunk, limit + 1 - before);
    out.resize(before + room);
    stream.next_out = out.data() + before;
    stream.avail_out = static_cast<uInt>(room);
    rc = inflate(&stream, Z_NO_FLUSH);
    out.resize(before + room - stream.avail_out);
    if (rc == Z_STREAM_END) break;
    if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT) {
      error = "corrupt deflate stream";
      break;
    }
    if (rc == Z_MEM_ERROR) {
      error = zlib_error(stream, rc);
      break;
    }
    if (out.size() > limit) {
      error = "sync data too large";
      break;
    }
    // Unused output space with no input left means the stream was cut short. If the output is full
    // instead, zlib may still hold data, so the loop goes round again.
    if (stream.avail_in == 0 && stream.avail_out != 0) {
      error = "incomplete deflate stream";
      break;
    }
  }
  inflateEnd(&stream);
  if (!error.empty()) return fail(error);
  // A stream that ends exactly on the extra byte leaves the loop before the size check there.
  if (out.size() > limit) return fail("sync data too large");
  return out;
}

}  // namespace brindo
