// A pull page made piece by piece gives the text the whole page gives as JSON.

#include "sync_server/pull_page.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "support/temp_dir.h"
#include "sync_server/credentials.h"

namespace brindo::sync_server::testing {
namespace {

// Bytes that differ along the whole blob, over several of the page's pieces.
std::string blob_bytes(std::size_t size, char first) {
  // As 13 is odd, the bytes take all 256 values before they repeat, zeros among them, so a copy
  // that stops at a zero byte would show.
  std::string blob(size, '\0');
  for (std::size_t i = 0; i < size; ++i) blob[i] = static_cast<char>(first + i * 13);
  return blob;
}

// Joins the pieces up to an empty one, which marks the end. A failed piece fails the test and ends
// the loop too, returning the text so far.
std::string text_of(PullPage& page) {
  std::string text;
  for (;;) {
    const auto piece = page.next();
    EXPECT_TRUE(piece) << piece.error().message();
    if (!piece || piece->empty()) return text;
    text += *piece;
  }
}

TEST(PullPageTest, TheTextIsTheWholePagesJson) {
  brindo::testing::TempDir dir;
  const std::string in_row = "a small batch";
  // 307201 = 3 * 102400 + 1, so the base64 text ends in "==".
  const std::string in_file = blob_bytes((std::size_t{300} << 10) + 1, 'f');
  std::ofstream(dir / "blob", std::ios::binary) << in_file;
  // Called anew for each page with items, so that each reads from a freshly opened file.
  const auto items = [&] {
    std::vector<PullPage::Item> out;
    out.push_back(
        PullPage::Item{4, "dev-1", in_row, std::nullopt, static_cast<std::int64_t>(in_row.size())});
    auto file = open_regular_file(dir / "blob");
    EXPECT_TRUE(file);
    out.push_back(PullPage::Item{7, "dev.2", "", std::move(file).value(),
                                 static_cast<std::int64_t>(in_file.size())});
    return out;
  };
  // Flips the lowest bit of the last byte of a copy: "a small batch" then ends in 'i', not 'h'.
  // The bytes must not be empty.
  const auto corrupted = [](std::string bytes) {
    bytes.back() = static_cast<char>(bytes.back() ^ 0x01);
    return bytes;
  };
  const auto json_items = [&](bool corrupt) {
    Json list = Json::array();
    list.push_back(Json{{"seq", 4},
                        {"device", "dev-1"},
                        {"blob", base64_encode(corrupt ? corrupted(in_row) : in_row)}});
    list.push_back(Json{{"seq", 7},
                        {"device", "dev.2"},
                        {"blob", base64_encode(corrupt ? corrupted(in_file) : in_file)}});
    return list;
  };
  struct Case {
    const char* what;
    bool empty;
    // Without a value the page is a bare array; with one, even false, it is an object with "blobs"
    // and "closed".
    std::optional<bool> closed;
    bool corrupt;
    Json expected;
  } cases[] = {
      {"an account's page", false, std::nullopt, false, json_items(false)},
      {"an account's empty page", true, std::nullopt, false, Json::array()},
      {"a space's page", false, false, false,
       Json{{"blobs", json_items(false)}, {"closed", false}}},
      {"a closed space's empty page", true, true, false,
       Json{{"blobs", Json::array()}, {"closed", true}}},
      {"a page spoiled on purpose", false, std::nullopt, true, json_items(true)},
  };
  for (const Case& c : cases) {
    PullPage page(c.empty ? std::vector<PullPage::Item>() : items(), c.closed, c.corrupt);
    const std::string text = text_of(page);
    EXPECT_EQ(text, json_compact(c.expected)) << c.what;
    // Asked once the pieces are used up, so size() must be the whole text's length, not what is
    // left.
    EXPECT_EQ(page.size(), text.size()) << c.what;
  }
}

}  // namespace
}  // namespace brindo::sync_server::testing
