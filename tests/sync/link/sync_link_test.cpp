/*
 * Checks reading a sync link or a bare code, writing the link, and drawing it as a QR symbol. The
 * drawing is tested by turning the SVG back into a grid of modules, on which the finder patterns
 * and the error correction level are then read as a scanner would find them. That keeps the checks
 * on the symbol itself, with size and scale worked out from the squares drawn.
 */
#include "sync/sync_link.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include "support/result_asserts.h"
#include "support/sync_test_keys.h"

namespace brindo {
namespace {

using testing::counting_key;

constexpr const char* kCode = "AAAQ-EAYE-AUDA-OCAJ-BIFQ-YDIO-B4IB-CEQT-CQKR-MFYY-DENB-WHA5-DYPQ";

TEST(SyncLink, ReadsLinksAndBareCodes) {
  const std::string def(default_sync_url());
  EXPECT_EQ(def, "https://sync.brindo.invalid");
  const std::string compact = "aaaqeayeaudaocajbifqydiob4ibceqtcqkrmfyydenbwha5dypq";
  // Parameters may come in either order and the last url wins; empty pieces and names without a
  // value are passed over. An empty url= stays empty, while a missing one gives the default.
  // Nothing is percent-decoded, and an & ends the value, so b=2 in the last case is a parameter of
  // its own.
  struct Case {
    std::string text, url;
  } cases[] = {
      {std::string(kCode), def},
      {" \n" + compact + "\t\r\n", def},
      {"\xE2\x80\x83" + std::string(kCode) + "\xE3\x80\x80", def},  // em space, ideographic space
      {"brindo://sync?url=https://s.example/x/&code=" + std::string(kCode), "https://s.example/x/"},
      {"brindo://sync?code=" + std::string(kCode) + "&url=https://s.example", "https://s.example"},
      {"brindo://sync?code=" + std::string(kCode), def},
      {"brindo://sync?url=a&&x=1&novalue&code=" + compact + "&url=b", "b"},
      {"brindo://sync?url=&code=" + std::string(kCode), ""},
      {"brindo://sync?url=https://h/a%20b+c&code=" + std::string(kCode), "https://h/a%20b+c"},
      {"brindo://sync?url=https://h/?a=1&b=2&code=" + std::string(kCode), "https://h/?a=1"},
  };
  for (const Case& c : cases) {
    auto read = parse_sync_link(c.text);
    ASSERT_TRUE(read) << c.text << ": " << read.error().full();
    EXPECT_EQ(read->url, c.url) << c.text;
    EXPECT_EQ(read->secret, counting_key()) << c.text;
  }
}

TEST(SyncLink, Refusals) {
  // A link without a code parameter gets the QR message; a code that is present but bad gets the
  // other. The last code wins here too, so an empty second one spoils a good first. The prefix is
  // case-sensitive: with a capital B the whole text is taken as a bare code.
  struct Case {
    std::string text, message;
  } cases[] = {
      {"brindo://sync?url=https://s.example", "That QR code is not a Brindo sync code"},
      {"brindo://sync?", "That QR code is not a Brindo sync code"},
      {"brindo://sync?codex=" + std::string(kCode), "That QR code is not a Brindo sync code"},
      {"brindo://sync?code=ABCD", "That sync code is not valid"},
      {"brindo://sync?code=" + std::string(kCode) + "&code=", "That sync code is not valid"},
      {"Brindo://sync?code=" + std::string(kCode), "That sync code is not valid"},
      {"", "That sync code is not valid"},
      {"hello", "That sync code is not valid"},
  };
  for (const Case& c : cases) {
    auto read = parse_sync_link(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error().full(), c.message) << c.text;
  }
}

TEST(SyncLink, LinkRoundTrip) {
  const std::string link = sync_link("https://s.example", counting_key());
  EXPECT_EQ(link, "brindo://sync?url=https://s.example&code=" + std::string(kCode));
  auto read = parse_sync_link(link);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->url, "https://s.example");
  EXPECT_EQ(read->secret, counting_key());
}

// The dark modules of a drawn symbol, read back from the SVG's squares.
struct DrawnSymbol {
  int picture = 0;                     // pixels per side
  int scale = 0;                       // pixels per module
  int size = 0;                        // modules per side, quiet zone excluded
  std::set<std::pair<int, int>> dark;  // (x, y) in modules, quiet zone excluded
  bool at(int x, int y) const { return dark.count({x, y}) > 0; }
};

DrawnSymbol read_svg(const std::string& svg) {
  DrawnSymbol s;
  std::smatch m;
  // The checks here are EXPECT, since gtest's ASSERT macros need a function returning void.
  EXPECT_TRUE(std::regex_search(
      svg, m, std::regex(R"re(width="(\d+)" height="(\d+)" viewBox="0 0 (\d+) (\d+)")re")));
  s.picture = std::stoi(m[1]);
  EXPECT_EQ(m[2], m[1]);
  EXPECT_EQ(m[3], m[1]);
  EXPECT_EQ(m[4], m[1]);
  EXPECT_NE(svg.find("shape-rendering=\"crispEdges\""), std::string::npos);
  EXPECT_NE(svg.find("<rect x=\"0\" y=\"0\" width=\"" + std::to_string(s.picture) + "\" height=\"" +
                     std::to_string(s.picture) + "\" fill=\"#fff\"/>"),
            std::string::npos);
  EXPECT_NE(svg.find("<path fill=\"#000\""), std::string::npos);
  // Kept in a named variable because the iterator refers to the regex while it runs.
  const std::regex square(R"(M(\d+) (\d+)h(\d+)v(\d+)h-(\d+)z)");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), square); it != std::sregex_iterator();
       ++it) {
    const int step = std::stoi((*it)[3]);
    if (s.scale == 0) s.scale = step;
    EXPECT_EQ(step, s.scale);
    const int x = std::stoi((*it)[1]), y = std::stoi((*it)[2]);
    EXPECT_EQ(x % s.scale, 0);
    EXPECT_EQ(y % s.scale, 0);
    // Takes off the quiet zone of 4 modules: with 5 pixels per module, a square at pixel 20
    // becomes module 0.
    s.dark.insert({x / s.scale - 4, y / s.scale - 4});
  }
  s.size = s.picture / s.scale - 8;
  EXPECT_EQ(s.picture % s.scale, 0);
  return s;
}

// The error correction level from the first copy of the format information (ISO/IEC 18004):
// 0 = M, 1 = L, 2 = H, 3 = Q.
int format_level(const DrawnSymbol& s) {
  int bits = 0;
  auto set = [&bits](int i, bool on) { bits |= (on ? 1 : 0) << i; };
  // Bits 0 to 7 run down column 8, stepping over row 6, which belongs to the timing pattern.
  for (int i = 0; i <= 5; ++i) set(i, s.at(8, i));
  set(6, s.at(8, 7));
  set(7, s.at(8, 8));
  set(8, s.at(7, 8));
  // Bits 9 to 14 run along row 8 from x = 5 to x = 0, so column 6 is stepped over as well.
  for (int i = 9; i < 15; ++i) set(i, s.at(14 - i, 8));
  // Undoes the fixed mask and keeps the top two of 15 bits. Level M is 00, so it is drawn as 10:
  // dark at (0, 8), light at (1, 8).
  return (bits ^ 0x5412) >> 13;
}

void expect_finder(const DrawnSymbol& s, int left, int top) {
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) {
      const bool ring = x == 0 || y == 0 || x == 6 || y == 6;
      const bool core = x >= 2 && x <= 4 && y >= 2 && y <= 4;
      // Comparing for equality also requires the ring between border and core to be light.
      EXPECT_EQ(s.at(left + x, top + y), ring || core) << left + x << "," << top + y;
    }
}

TEST(SyncQr, DrawsTheLinkAtLevelM) {
  // The text is 18 + 27 + 6 + 64 = 115 bytes: link start, default url, code parameter name and
  // grouped code.
  auto svg =
      ASSERT_VALUE(sync_qr_svg(SyncSettings{std::string(default_sync_url()), counting_key()}));
  EXPECT_TRUE(svg.starts_with("<?xml"));
  const DrawnSymbol s = read_svg(svg);
  // 115 bytes need version 7 at level M: 45 modules, drawn 5 pixels each.
  EXPECT_EQ(s.size, 45);
  // With the quiet zone there are 53 modules; 4 pixels each give 212, below the minimum of 220, so
  // 5 are used.
  EXPECT_EQ(s.scale, 5);
  EXPECT_EQ(s.picture, 265);
  EXPECT_EQ(format_level(s), 0);
  expect_finder(s, 0, 0);
  expect_finder(s, s.size - 7, 0);
  expect_finder(s, 0, s.size - 7);
  // A dark module in the quiet zone would fall below 0 or reach the size.
  for (const auto& [x, y] : s.dark) {
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LT(x, s.size);
    EXPECT_LT(y, s.size);
  }
}

TEST(SyncQr, ShortTextsStayAtLevelMAndGrowToTheMinimumSize) {
  // A short text leaves room for a stronger level in version 1; it must not be raised.
  auto svg = qr_svg("HELLO");
  ASSERT_TRUE(svg);
  const DrawnSymbol s = read_svg(*svg);
  EXPECT_EQ(s.size, 21);
  EXPECT_EQ(s.scale, 8);  // ceil(220 / 29)
  EXPECT_EQ(s.picture, 232);
  EXPECT_EQ(format_level(s), 0);
  expect_finder(s, 0, 0);
}

TEST(SyncQr, TooLongForAnyVersion) {
  // Lower-case letters need byte mode, where the largest symbol holds 2953 bytes even at the
  // weakest level.
  auto svg = qr_svg(std::string(3000, 'x'));
  ASSERT_FALSE(svg);
  EXPECT_EQ(svg.error().full(), "data too long");
}

}  // namespace
}  // namespace brindo
