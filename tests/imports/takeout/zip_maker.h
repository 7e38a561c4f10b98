#pragma once
// Builds small zip archives in memory for the Takeout tests, with knobs for breaking them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindo::testing {

struct ZipFile {
  ZipFile(std::string name, std::string content, std::uint16_t method = 8,
          std::optional<std::uint32_t> recorded_size = {},
          std::optional<std::uint32_t> recorded_crc = {})
      : name(std::move(name)),
        content(std::move(content)),
        method(method),
        recorded_size(recorded_size),
        recorded_crc(recorded_crc) {}

  std::string name;
  std::string content;
  std::uint16_t method = 8;  // 0 stored, 8 DEFLATE; others are written stored but labelled so
  std::optional<std::uint32_t> recorded_size;  // the uncompressed size the directory claims
  std::optional<std::uint32_t> recorded_crc;   // the CRC-32 the directory claims
};

// A zip of `files` in order, followed by the end record with `comment`.
std::string make_zip(const std::vector<ZipFile>& files, std::string_view comment = "");

// Raw DEFLATE of `size` zero bytes, made in pieces.
std::string deflate_zeros(std::uint64_t size);

// A zip whose one entry Tasks.json is `packed` (already DEFLATE data) and claims `size`.
std::string make_zip_of_packed(std::string_view packed, std::uint32_t size, std::uint32_t crc);

// Standard Base64 with padding.
std::string base64(std::string_view bytes);

}  // namespace brindo::testing
