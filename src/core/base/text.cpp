/*
 * Decodes, repairs, measures, escapes and splits UTF-8 held in byte strings. Two decoders sit
 * underneath: a strict one that judges each sequence, behind the validity test and the sanitizer,
 * and next_code_point, which checks nothing but the text's end and so expects valid input.
 * Trimming, taking and splitting walk with the second and give views into the caller's bytes,
 * which must outlive the result. Lower-casing repairs ill-formed input first, then leaves the
 * mapping to ICU.
 */
#include "core/base/text.h"

#include <unicode/ucasemap.h>

#include <memory>

namespace brindo {
namespace {

// Length of the well-formed sequence starting at text[pos], or 0 when ill-formed. For an
// ill-formed start, `bad` receives the length of the maximal subpart to replace.
std::size_t utf8_sequence(std::string_view text, std::size_t pos, std::size_t& bad) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = byte(pos);
  // At least one byte is skipped for an ill-formed start, so a caller that advances by `bad`
  // cannot loop for ever.
  bad = 1;
  if (b0 < 0x80) return 1;
  std::size_t need;
  // The range of the second byte alone; some lead bytes narrow it below. E0 and F0 raise the lower
  // end to shut out overlong forms, ED lowers the upper end to shut out surrogates, and F4 lowers
  // it to stay within U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 could start only overlong forms of ASCII, so they fall through to the refusal with
  // the stray continuation bytes.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (pos + k >= text.size()) return 0;
    const unsigned char b = byte(pos + k);
    const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) return 0;
    // Counts the bytes that still fitted. For E2 82 41 it reaches 2 before 41 fails, so the
    // sanitizer writes one U+FFFD for E2 82 and then reads 41 as a letter of its own.
    bad = k + 1;
  }
  return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  std::size_t pos = 0, bad = 0;
  while (pos < text.size()) {
    const std::size_t n = utf8_sequence(text, pos, bad);
    if (n == 0) return false;
    pos += n;
  }
  return true;
}

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string sanitize_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0, bad = 0;
  while (pos < text.size()) {
    const std::size_t n = utf8_sequence(text, pos, bad);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      pos += bad;
    } else {
      out.append(text.substr(pos, n));
      pos += n;
    }
  }
  return out;
}

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Needs `pos` below the text's size, since the lead byte is read unchecked.
char32_t next_code_point(std::string_view text, std::size_t& pos) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  std::size_t len = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
  // A sequence cut off by the end of the text is shortened to what is there, so `pos` stops at the
  // size and the callers' loops end.
  if (pos + len > text.size()) len = text.size() - pos;
  char32_t c = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t k = 1; k < len; ++k)
    c = (c << 6) | (static_cast<unsigned char>(text[pos + k]) & 0x3F);
  pos += len;
  return c;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next = start;
    if (!is_unicode_white_space(next_code_point(text, next))) break;
    start = next;
  }
  std::size_t end = start, pos = start;
  while (pos < text.size()) {
    const char32_t c = next_code_point(text, pos);
    // `end` moves only past a character that is not white space, so inner blanks stay and trailing
    // ones drop out: "a b " ends at 3. A text of white space alone leaves it at `start`, giving an
    // empty view.
    if (!is_unicode_white_space(c)) end = pos;
  }
  return text.substr(start, end - start);
}

std::size_t code_point_count(std::string_view text) {
  std::size_t count = 0;
  // Each code point has exactly one byte that is not of the continuation form 10xxxxxx, so
  // counting those needs no decoding.
  for (const char ch : text)
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++count;
  return count;
}

std::string_view take_code_points(std::string_view text, std::size_t n) {
  std::size_t pos = 0;
  while (n > 0 && pos < text.size()) {
    next_code_point(text, pos);
    --n;
  }
  return text.substr(0, pos);
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+20AC, for example, gives E2 from its top four bits, then 82 and AC from six bits each.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void append_escaped(std::string& out, std::string_view text, ControlEscape style) {
  static constexpr char kHex[] = "0123456789abcdef";
  const bool json = style == ControlEscape::kJson;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\b':
        if (json) {
          out += "\\b";
          continue;
        }
        break;
      case '\f':
        if (json) {
          out += "\\f";
          continue;
        }
        break;
      default:
        break;
    }
    // Tested on the unsigned value: where char is signed, the bytes of a multibyte sequence would
    // be negative and count as control characters.
    if (b >= 0x20) {
      out += c;
    } else if (json) {
      out += "\\u00";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += "\\u{";
      if (b >= 0x10) out += kHex[b >> 4];
      out += kHex[b & 0xF];
      out += '}';
    }
  }
}

std::string quote_debug(std::string_view text) {
  std::string out = "\"";
  append_escaped(out, text, ControlEscape::kDebug);
  return out + '"';
}

std::string lowercase_unicode(std::string_view text) {
  std::string source = is_valid_utf8(text) ? std::string(text) : sanitize_utf8(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCaseMap, void (*)(UCaseMap*)> map(ucasemap_open("", 0, &status), ucasemap_close);
  if (U_FAILURE(status) || source.size() > 0x3FFFFFFF) return source;
  // Lower-casing grows a text by at most three times (one byte to three in the worst case).
  std::string out(source.size() * 3 + 4, '\0');
  const int32_t n =
      ucasemap_utf8ToLower(map.get(), out.data(), static_cast<int32_t>(out.size()), source.data(),
                           static_cast<int32_t>(source.size()), &status);
  if (U_FAILURE(status) || n < 0) return source;
  // Cuts the spare room off; ICU gives the length in bytes, without a terminator.
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t pos = 0, start = std::string_view::npos;
  while (pos < text.size()) {
    const std::size_t here = pos;
    const char32_t c = next_code_point(text, pos);
    if (is_unicode_white_space(c)) {
      // `here` is the offset before the white space just read, so the word ends ahead of it. A
      // second blank in a row finds `start` unset and adds no empty word.
      if (start != std::string_view::npos) words.push_back(text.substr(start, here - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = here;
    }
  }
  // A word that runs to the end of the text has no white space after it to close it in the loop.
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

}  // namespace brindo
