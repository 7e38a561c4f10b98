/*
 * Decodes Base64 in two stages: the checks on length, alphabet and padding run first, so the
 * decoding loop can look up each character without testing it again. A table built at compile time
 * gives each byte its six-bit value or a marker for bytes outside the alphabet.
 */
#include "imports/base64_file.h"

#include <array>
#include <cstdint>

namespace brindo {
namespace {

constexpr std::uint8_t kNotInAlphabet = 0xFF;

constexpr std::array<std::uint8_t, 256> make_table() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNotInAlphabet);
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i)
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  return table;
}

constexpr auto kTable = make_table();

std::unexpected<Error> fault(std::string_view what, std::size_t at) {
  return fail(std::string(what) + " at " + std::to_string(at));
}

}  // namespace

Result<std::string> decode_base64_strict(std::string_view text) {
  if (text.size() % 4 != 0) return fault("invalid length", text.size() / 4 * 4);
  // The count stops at 4, so in "AAA=====" the "=" at offset 3 falls in the data and is reported
  // as an invalid symbol.
  std::size_t padding = 0;
  while (padding < text.size() && padding < 4 && text[text.size() - 1 - padding] == '=') ++padding;
  const std::size_t data_end = text.size() - padding;
  for (std::size_t i = 0; i < data_end; ++i)
    if (kTable[static_cast<unsigned char>(text[i])] == kNotInAlphabet)
      return fault("invalid symbol", i);
  if (padding > 2) return fault("invalid padding length", data_end);

  std::string out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t bits = 0;
  int bit_count = 0;
  for (std::size_t i = 0; i < data_end; ++i) {
    bits = (bits << 6) | kTable[static_cast<unsigned char>(text[i])];
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      out.push_back(static_cast<char>((bits >> bit_count) & 0xFF));
    }
  }
  // "QQ==" leaves four zero bits after "A" and passes; "QR==" leaves 0001 and fails at 1.
  if (bit_count > 0 && (bits & ((1u << bit_count) - 1)) != 0)
    return fault("non-zero trailing bits", data_end - 1);
  return out;
}

}  // namespace brindo
