/*
 * Packs content into whole zip archives held in strings, with zlib doing the DEFLATE and CRC-32
 * work. make_zip compresses or copies each file, lets the recorded values replace the true size
 * and CRC, and passes the result to assemble, which lays out the local entries, then the central
 * directory, then the end record. make_zip_of_packed goes straight to assemble, so output of
 * deflate_zeros can be wrapped under a claimed size without the unpacked bytes ever being in
 * memory. The base64 encoder stands apart from this path.
 */
#include "zip_maker.h"

#include <zlib.h>

#include <algorithm>

namespace brindo::testing {
namespace {

// Zip numbers are little-endian, so the low byte goes first: 20 is written as 14 00 in hex. Bits
// above the sixteenth are dropped.
void put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

std::string deflate_raw(std::string_view data) {
  z_stream s{};
  // Negative window bits make zlib emit raw DEFLATE without its own header and checksum, the form
  // a zip entry holds.
  deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // The bound depends on the stream's settings, so it is asked for after the init. With that much
  // room one Z_FINISH call can take the whole input.
  std::string out(deflateBound(&s, data.size()), '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

std::uint32_t crc_of(std::string_view data) {
  return static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// One entry ready to be written: `data` goes out as it is, while `size` and `crc` are claims about
// the unpacked content and need not fit it.
struct Packed {
  std::string name;
  std::uint16_t method;
  std::string data;
  std::uint32_t size;
  std::uint32_t crc;
};

std::string assemble(const std::vector<Packed>& files, std::string_view comment) {
  std::string out;
  std::string directory;
  for (const auto& f : files) {
    // Taken before the local header is appended, because the directory entry must point at that
    // header's first byte.
    const auto offset = static_cast<std::uint32_t>(out.size());
    out += "PK\x03\x04";
    put16(out, 20);
    put16(out, 0);
    put16(out, f.method);
    put32(out, 0);
    put32(out, f.crc);
    // The packed size is the real one even when the other claims are false, so the entry's extent
    // stays right.
    put32(out, static_cast<std::uint32_t>(f.data.size()));
    put32(out, f.size);
    put16(out, static_cast<std::uint32_t>(f.name.size()));
    put16(out, 0);
    out += f.name;
    out += f.data;

    directory += "PK\x01\x02";
    put16(directory, 20);
    put16(directory, 20);
    put16(directory, 0);
    put16(directory, f.method);
    put32(directory, 0);
    put32(directory, f.crc);
    put32(directory, static_cast<std::uint32_t>(f.data.size()));
    put32(directory, f.size);
    put16(directory, static_cast<std::uint32_t>(f.name.size()));
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put32(directory, 0);
    put32(directory, offset);
    directory += f.name;
  }
  // Must be read before the directory is appended, or it would point past it.
  const auto directory_offset = static_cast<std::uint32_t>(out.size());
  out += directory;
  out += "PK\x05\x06";
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(files.size()));
  put16(out, static_cast<std::uint32_t>(files.size()));
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, directory_offset);
  put16(out, static_cast<std::uint32_t>(comment.size()));
  out += comment;
  return out;
}

}  // namespace

std::string make_zip(const std::vector<ZipFile>& files, std::string_view comment) {
  std::vector<Packed> packed;
  for (const auto& f : files) {
    packed.push_back({f.name, f.method, f.method == 8 ? deflate_raw(f.content) : f.content,
                      f.recorded_size.value_or(static_cast<std::uint32_t>(f.content.size())),
                      f.recorded_crc.value_or(crc_of(f.content))});
  }
  return assemble(packed, comment);
}

std::string deflate_zeros(std::uint64_t size) {
  z_stream s{};
  deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // The same block of 1 MiB is fed again and again, so memory grows with the compressed output and
  // not with `size`.
  const std::string zeros(1 << 20, '\0');
  std::string out;
  char buffer[1 << 16];
  // The loop has no condition of its own, so a size of 0 still makes one pass with Z_FINISH and
  // gives a complete empty stream. A size of 2.5 MiB takes passes of 1, 1 and 0.5 MiB, and the
  // last one finishes.
  for (std::uint64_t left = size;;) {
    const auto piece = std::min<std::uint64_t>(left, zeros.size());
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    s.avail_in = static_cast<uInt>(piece);
    left -= piece;
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    // A completely filled buffer may mean that more output is waiting, so deflate is called again
    // until it leaves room.
    do {
      s.next_out = reinterpret_cast<Bytef*>(buffer);
      s.avail_out = sizeof buffer;
      deflate(&s, flush);
      out.append(buffer, sizeof buffer - s.avail_out);
    } while (s.avail_out == 0);
    if (left == 0) break;
  }
  deflateEnd(&s);
  return out;
}

std::string make_zip_of_packed(std::string_view packed, std::uint32_t size, std::uint32_t crc) {
  return assemble({{"Takeout/Tasks/Tasks.json", 8, std::string(packed), size, crc}}, "");
}

std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Three bytes make 24 bits, cut into four groups of six from the top: "Man" gives 19, 22, 5, 46,
  // which is "TWFu".
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16 |
                            static_cast<unsigned char>(bytes[i + 1]) << 8 |
                            static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(v >> shift) & 63];
  }
  // One byte is left over: its 8 bits fill two characters, the second padded with zero bits, so
  // "M" becomes "TQ==".
  if (i + 1 == bytes.size()) {
    const std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    // Two bytes left over fill three characters, so "Ma" becomes "TWE=".
    const std::uint32_t v =
        static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

}  // namespace brindo::testing
