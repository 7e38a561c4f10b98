/*
 * Unpacks one entry of a zip held in memory. The end record is found from the back and leads to
 * the central directory, which is walked in full to find the entry the caller prefers; that
 * entry's local header then leads to its data. Stored data is copied and deflated data inflated,
 * and the result is returned only when its size and CRC match the directory. Offsets come from the
 * data itself, so bounds are tested before the bytes are read.
 */
#include "imports/zip_entry.h"

#include <zlib.h>

#include <optional>

namespace brindo {
namespace {

constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::string_view kEndSignature = "PK\x05\x06";
constexpr std::string_view kCentralSignature = "PK\x01\x02";
constexpr std::string_view kLocalSignature = "PK\x03\x04";

// Little-endian: the bytes 0x34 0x12 give 0x1234. The casts keep bytes above 0x7F from turning
// negative. Bounds are the caller's duty.
std::uint32_t read_u16(std::string_view data, std::size_t at) {
  return static_cast<unsigned char>(data[at]) | static_cast<unsigned char>(data[at + 1]) << 8;
}

std::uint32_t read_u32(std::string_view data, std::size_t at) {
  return read_u16(data, at) | read_u16(data, at + 2) << 16;
}

// Whether the 4 bytes at `at` are `signature`; false when they run past the end.
bool signature_at(std::string_view data, std::uint64_t at, std::string_view signature) {
  // The length test must stay first, since substr throws when `at` lies past the end.
  return at + 4 <= data.size() && data.substr(at, 4) == signature;
}

// The end record: searching back from the end, the first whose comment length reaches exactly
// the end of the data; when none does, the last signature at all.
std::optional<std::size_t> find_end_record(std::string_view data) {
  std::optional<std::size_t> last_signature;
  // Needs at least kEndRecordSize bytes, or the subtraction wraps; read_zip_entry checks this. For
  // 100 bytes, `p` runs from 78 down to 0.
  for (std::size_t p = data.size() - kEndRecordSize + 1; p-- > 0;) {
    if (data.substr(p, 4) != kEndSignature) continue;
    if (!last_signature) last_signature = p;
    // Tells the real record from the same four bytes inside a comment. In 100 bytes, a record at
    // 70 must state a comment of 8: 70 + 22 + 8.
    if (p + kEndRecordSize + read_u16(data, p + 20) == data.size()) return p;
  }
  return last_signature;
}

// Bit 0 of an entry's general purpose flags: its data is encrypted.
constexpr std::uint32_t kEncryptedFlag = 0x0001;

// What the central directory says about the chosen entry. Sizes and the offset are held in 64 bits
// so that sums of 32-bit values cannot wrap.
struct EntryPlace {
  std::uint32_t flags = 0;
  std::uint32_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t size = 0;
  std::uint64_t local_offset = 0;
};

Result<std::string> inflate_raw(std::string_view packed, std::uint64_t expected_size) {
  z_stream stream{};
  // Negative window bits select raw deflate, the form zip uses, without a zlib header or checksum.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return fail("could not start the inflater");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  stream.avail_in = static_cast<uInt>(packed.size());
  std::string out;
  // The stated size is only a hint for reserving memory, capped at the limit.
  out.reserve(std::min<std::uint64_t>(expected_size, kZipEntryLimit));
  char chunk[64 * 1024];
  int rc = Z_OK;
  // Each round drains the output chunk. The limit is tested on what really came out, so a stream
  // that grows beyond its stated size still stops within one chunk of it.
  while (rc == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    rc = inflate(&stream, Z_NO_FLUSH);
    out.append(chunk, sizeof chunk - stream.avail_out);
    if (out.size() > kZipEntryLimit) {
      inflateEnd(&stream);
      return fail(std::string(kZipEntryTooLarge));
    }
  }
  // Copied before inflateEnd releases the stream's state.
  const std::string message = stream.msg ? stream.msg : "";
  inflateEnd(&stream);
  // A stream that stops at the end of its data without a final block ends with Z_BUF_ERROR:
  // what came out so far is the content, and the CRC check below judges it.
  if (rc == Z_STREAM_END || rc == Z_BUF_ERROR) return out;
  return fail(message.empty() ? "invalid compressed data" : message);
}

}  // namespace

Result<ZipEntryChoice> read_zip_entry(std::string_view data, const ZipEntryPreference& preference) {
  if (data.size() < kEndRecordSize) return fail(std::string(kNotAZip));
  const auto end = find_end_record(data);
  if (!end) return fail(std::string(kNotAZip));
  const std::uint32_t entries = read_u16(data, *end + 10);
  std::uint64_t t = read_u32(data, *end + 16);

  std::optional<EntryPlace> chosen;
  int chosen_preference = 0;
  for (std::uint32_t i = 0; i < entries; ++i) {
    if (!signature_at(data, t, kCentralSignature)) return fail(std::string(kZipDamaged));
    if (t + kCentralHeaderSize > data.size()) return fail(std::string(kZipCutShort));
    const std::uint32_t n = read_u16(data, t + 28);
    const std::uint32_t x = read_u16(data, t + 30);
    const std::uint32_t c = read_u16(data, t + 32);
    const std::uint64_t name_at = t + kCentralHeaderSize;
    // A name running past the end is offered to the preference as empty text.
    const std::string_view name =
        name_at + n <= data.size() ? data.substr(name_at, n) : std::string_view();
    const int wanted = preference(name);
    // Only a strictly higher score replaces the choice, so the first of equals is kept. The walk
    // goes on after a match, so damage later in the directory still fails the read.
    if (wanted > 0 && (!chosen || wanted > chosen_preference)) {
      chosen = EntryPlace{.flags = read_u16(data, t + 8),
                          .method = read_u16(data, t + 10),
                          .crc = read_u32(data, t + 16),
                          .compressed_size = read_u32(data, t + 20),
                          .size = read_u32(data, t + 24),
                          .local_offset = read_u32(data, t + 42)};
      chosen_preference = wanted;
    }
    // Name, extra field and comment follow the fixed header. With `t` 1000 and lengths 10, 4 and
    // 0, the next header is at 1060.
    t = name_at + n + x + c;
  }
  // Finding no wanted entry is not an error here; the caller decides what to report.
  if (!chosen) return ZipEntryChoice{};

  const std::uint64_t local = chosen->local_offset;
  if (!signature_at(data, local, kLocalSignature)) return fail(std::string(kZipDamaged));
  if (local + kLocalHeaderSize > data.size()) return fail(std::string(kZipCutShort));
  if (((chosen->flags | read_u16(data, local + 6)) & kEncryptedFlag) != 0)
    return fail(std::string(kZipEntryEncrypted));
  // The lengths are taken from the local header, because its extra field may differ in size from
  // the directory's.
  const std::uint64_t start =
      local + kLocalHeaderSize + read_u16(data, local + 26) + read_u16(data, local + 28);
  if (start + chosen->compressed_size > data.size()) return fail(std::string(kZipCutShort));
  const std::string_view packed = data.substr(start, chosen->compressed_size);

  // Refuses an oversized entry by its stated size before any unpacking.
  if (chosen->size > kZipEntryLimit) return fail(std::string(kZipEntryTooLarge));
  ZipEntryChoice result{.found = true, .content = {}};
  // Method 0 is stored, 8 is deflate.
  if (chosen->method == 0) {
    result.content = std::string(packed);
  } else if (chosen->method == 8) {
    result.content = BRINDO_TRY(inflate_raw(packed, chosen->size));
  } else {
    return fail("This zip is packed in a way Brindo cannot read (method " +
                std::to_string(chosen->method) + ").");
  }
  const auto crc = crc32(0L, reinterpret_cast<const Bytef*>(result.content.data()),
                         static_cast<uInt>(result.content.size()));
  // Also catches a deflate stream that broke off early, which inflate_raw returns as content.
  if (result.content.size() != chosen->size || crc != chosen->crc)
    return fail(std::string(kZipDamaged));
  return result;
}

}  // namespace brindo
