#include "core/base/base64.h"

#include <array>

namespace brindo {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The six-bit value of each character; -1 for characters outside the alphabet.
constexpr std::array<std::int8_t, 256> kValues = [] {
  std::array<std::int8_t, 256> values{};
  values.fill(-1);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return values;
}();

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += kAlphabet[(group >> 6) & 63];
    out += kAlphabet[group & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t group = bytes[i] << 16;
    if (rest == 2) group |= bytes[i + 1] << 8;
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::size_t> base64_decoded_size(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  return text.size() / 4 * 3 - padding;
}

namespace {

// Decodes the group of four characters at `text[i]` into `out`; gives the number of bytes it
// holds (1 to 3), or 0 when it is not canonical. `padding` counts for the text's last group.
std::size_t decode_group(std::string_view text, std::size_t i, std::size_t padding,
                         std::uint8_t* out) {
  const bool last = i + 4 == text.size();
  const std::size_t digits = last ? 4 - padding : 4;
  std::uint32_t group = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    group <<= 6;
    if (k >= digits) continue;
    const std::int8_t value = kValues[static_cast<unsigned char>(text[i + k])];
    if (value < 0) return 0;
    group |= static_cast<std::uint32_t>(value);
  }
  // Bits the padding leaves unused must be zero, or two texts would decode alike.
  if (digits == 2 && (group & 0xffff) != 0) return 0;
  if (digits == 3 && (group & 0xff) != 0) return 0;
  out[0] = static_cast<std::uint8_t>(group >> 16);
  out[1] = static_cast<std::uint8_t>(group >> 8);
  out[2] = static_cast<std::uint8_t>(group);
  return digits - 1;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  const auto size = base64_decoded_size(text);
  if (!size) return std::nullopt;
  const std::size_t padding = text.size() / 4 * 3 - *size;
  std::vector<std::uint8_t> out(*size + 2);  // room for the last group's unused bytes
  std::size_t at = 0;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const std::size_t n = decode_group(text, i, padding, out.data() + at);
    if (n == 0) return std::nullopt;
    at += n;
  }
  out.resize(at);
  return out;
}

bool base64_decode_pieces(std::string_view text,
                          const std::function<bool(std::span<const std::uint8_t>)>& take) {
  const auto size = base64_decoded_size(text);
  if (!size) return false;
  const std::size_t padding = text.size() / 4 * 3 - *size;
  constexpr std::size_t kPiece = std::size_t{48} << 10;  // a multiple of 3: whole groups per piece
  std::vector<std::uint8_t> piece(kPiece + 2);
  std::size_t at = 0;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const std::size_t n = decode_group(text, i, padding, piece.data() + at);
    if (n == 0) return false;
    at += n;
    if (at >= kPiece) {
      if (!take(std::span(piece.data(), at))) return false;
      at = 0;
    }
  }
  return at == 0 || take(std::span(piece.data(), at));
}

}  // namespace brindo
