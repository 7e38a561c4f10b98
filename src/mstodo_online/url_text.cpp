/*
 * Turns bytes and text into forms that fit a URL, and reads one parameter back out of a query.
 * Encoding works byte by byte and needs no knowledge of the text's character set. Reading splits
 * the raw query first and decodes only the value it found, so an encoded "&" or "=" stays part of
 * that value.
 */
#include "mstodo_online/url_text.h"

#include "core/base/base64.h"
#include "core/base/text.h"

namespace brindo {
namespace {

std::string form_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
               hex_digit_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2]));
      // Skips the two digits so that the result is not decoded again: "%2541" gives "%41", not
      // "A".
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string base64url_encode(std::span<const std::uint8_t> bytes) {
  std::string text = base64_encode(bytes);
  while (!text.empty() && text.back() == '=') text.pop_back();
  // The bytes FB FF come as "+/8=" and leave as "-_8".
  for (char& c : text) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return text;
}

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // Unsigned, because a negative char shifted right would index outside kHex: byte C3 gives
    // "%C3".
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0f];
    }
  }
  return out;
}

std::optional<std::string> query_param(std::string_view query, std::string_view name) {
  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view part = query.substr(0, amp);
    if (const std::size_t eq = part.find('=');
        eq != std::string_view::npos && part.substr(0, eq) == name) {
      // Only the first "=" separates, so "code=x=y" gives "x=y"; "code=" gives an empty string,
      // not nullopt.
      return sanitize_utf8(form_decode(part.substr(eq + 1)));
    }
    if (amp == std::string_view::npos) return std::nullopt;
    query.remove_prefix(amp + 1);
  }
}

}  // namespace brindo
