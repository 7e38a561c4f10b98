/*
 * Checks the text helpers for trimming, debug quoting, code points and UTF-8 repair by comparing
 * what they return with literals.
 */
#include "core/base/text.h"

#include <gtest/gtest.h>

namespace brindo {
namespace {

TEST(TextTest, TrimRemovesUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim_white_space("  a b \t\n"), "a b");
  EXPECT_EQ(trim_white_space("\u3000\u00A0title\u2028\u0085"), "title");
  EXPECT_EQ(trim_white_space("\u200Bx\u200B"),
            "\u200Bx\u200B");  // zero width space is not White_Space
  EXPECT_EQ(trim_white_space(" \u2003 "), "");
  EXPECT_EQ(trim_white_space(""), "");
}

TEST(TextTest, QuotedTextEscapesQuotesBackslashesAndControlCharacters) {
  EXPECT_EQ(quote_debug("a\"b\\c\n\r\t\b\x01\x1f\x7f caf\u00e9"),
            R"("a\"b\\c\n\r\t\u{8}\u{1}\u{1f})"
            "\x7f caf\u00e9\"");
  EXPECT_EQ(quote_debug(""), "\"\"");
}

TEST(TextTest, CodePoints) {
  // Seven code points in eleven bytes: é takes two bytes and the emoji four.
  EXPECT_EQ(code_point_count("h\u00e9llo \U0001F600"), 7u);
  EXPECT_EQ(take_code_points("h\u00e9llo", 2), "h\u00e9");
  EXPECT_EQ(take_code_points("ab", 5), "ab");
}

TEST(TextTest, SanitizeReplacesMaximalSubparts) {
  EXPECT_TRUE(is_valid_utf8("caf\u00e9"));
  // C0 80 is an overlong form of U+0000, which UTF-8 forbids.
  EXPECT_FALSE(is_valid_utf8("\xC0\x80"));
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // a surrogate
  EXPECT_EQ(sanitize_utf8("a\xFF"
                          "b"),
            "a\uFFFD"
            "b");
  EXPECT_EQ(sanitize_utf8("\xE2\x82"), "\uFFFD");  // truncated sequence: one replacement
  EXPECT_EQ(sanitize_utf8("\xF0\x9F\x98\x80"), "\U0001F600");
}

}  // namespace
}  // namespace brindo
