#pragma once
// UTF-8 text helpers shared by every subsystem.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brindo {

// True when `text` is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

// `text` with every ill-formed sequence replaced by U+FFFD (one per maximal ill-formed subpart,
// as the Unicode standard recommends).
std::string sanitize_utf8(std::string_view text);

// The value of one hexadecimal digit (either case), or -1 for any other character.
int hex_digit_value(char c);

// True for the code points with the Unicode White_Space property.
bool is_unicode_white_space(char32_t c);

// `text` without Unicode White_Space at either end. Expects valid UTF-8.
std::string_view trim_white_space(std::string_view text);

// Number of code points in valid UTF-8 `text`.
std::size_t code_point_count(std::string_view text);

// The first `n` code points of valid UTF-8 `text` (all of it when shorter).
std::string_view take_code_points(std::string_view text, std::size_t n);

// Decodes the code point starting at `text[pos]` of valid UTF-8 and advances `pos`.
char32_t next_code_point(std::string_view text, std::size_t& pos);

// Appends `c` to `out` as UTF-8.
void append_utf8(std::string& out, char32_t c);

// How append_escaped writes the control characters without a short escape of their own.
enum class ControlEscape {
  kJson,   // \b and \f, the others as \u00hh (as JSON writes a string)
  kDebug,  // \u{h}, without leading zeros (as messages quote a text)
};

// Appends `text` with double quotes and backslashes escaped with a backslash, line feed,
// carriage return and tab as \n, \r and \t, other control characters as `style` has them;
// every other byte is kept. No quotes are added.
void append_escaped(std::string& out, std::string_view text, ControlEscape style);

// `text` in double quotes for messages that repeat what a user or importer gave, escaped as
// ControlEscape::kDebug has it.
std::string quote_debug(std::string_view text);

// `text` lower-cased by the Unicode default rules (full case mapping, as ICU's root locale
// does it). Ill-formed UTF-8 is first replaced by U+FFFD.
std::string lowercase_unicode(std::string_view text);

// The words of `text` split at runs of Unicode White_Space; no empty words. Expects valid
// UTF-8.
std::vector<std::string_view> split_white_space(std::string_view text);

}  // namespace brindo
