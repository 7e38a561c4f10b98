/*
 * Holds the compact reader and writer of remote changes to what the JSON library does. The writer
 * must give the same text for each change; the readers may decline a text by returning nullopt,
 * but what they take must equal the JSON reader's result, down to the kind of number. One shared
 * list of awkward changes feeds the three comparisons, and fixed examples show which texts have to
 * be taken and which declined.
 */
#include "core/store/remote_change_text.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/base/json_reader.h"

namespace brindo {
namespace {

// Four of the six members are fixed; `text` goes into the field name, so odd text is tried there
// as well as in the value.
RemoteChange change_with(const std::string& text, Json v) {
  return RemoteChange{"1772694489000-00000-abcd1234", "abcd1234", "task", "t1", text, std::move(v)};
}

// The JSON reader's way, which the compact reader must match wherever it takes a text.
std::vector<RemoteChange> read_as_json(std::string_view text) {
  std::vector<RemoteChange> out;
  const JsonNode root = read_json(text).value();
  for (const JsonNode& item : root.items) out.push_back(read_remote_change(item).value());
  return out;
}

// Texts and values that the JSON library writes in its own ways: escapes, control characters,
// text that is not UTF-8, and numbers of every kind.
const std::vector<RemoteChange>& odd_changes() {
  // Built on the first call and shared after that, so the reference handed out stays valid for the
  // whole run.
  static const std::vector<RemoteChange> changes = [] {
    std::vector<RemoteChange> out;
    std::string controls;
    // Starts at the NUL character, so code that took the text for a C string would cut it off at
    // once.
    for (int c = 0; c < 0x20; ++c) controls += static_cast<char>(c);
    for (const std::string& text :
         {std::string("plain"), std::string(""), std::string("quote \" and \\ and /"), controls,
          std::string("\x7f del"), std::string("caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x98\x80"),
          std::string("bad \xff byte"), std::string("cut \xe2\x9c")})
      out.push_back(change_with(text, Json(text)));
    // Json(-0) is the integer 0, since an integer has no negative zero; Json(-0.0) is a float that
    // keeps its sign. The two limits are the least signed and the greatest unsigned 64-bit values.
    for (const Json& v :
         {Json(nullptr), Json(true), Json(false), Json(0), Json(-0), Json(42),
          Json(std::numeric_limits<std::int64_t>::min()),
          Json(std::numeric_limits<std::uint64_t>::max()), Json(2.5), Json(-0.0), Json(1e300),
          Json(0.1), Json::array({1, "a"}), Json::object({{"k", Json::array()}})})
      out.push_back(change_with("v", v));
    return out;
  }();
  return changes;
}

TEST(RemoteChangeTextTest, WritesWhatTheJsonLibraryWrites) {
  for (const RemoteChange& change : odd_changes()) {
    std::string text;
    append_remote_change_json(text, change);
    EXPECT_EQ(text, json_compact(remote_change_to_json(change)));
  }
}

TEST(RemoteChangeTextTest, ReadsWhatItTakesAsTheJsonReaderDoes) {
  for (const RemoteChange& change : odd_changes()) {
    // Two copies, so that the comma between records and the start of a second record are read too.
    const std::string text = write_remote_changes({change, change});
    const auto compact = read_compact_remote_changes(text);
    if (!compact) continue;  // left to the JSON reader
    EXPECT_EQ(*compact, read_as_json(text)) << text;
    for (std::size_t k = 0; k < compact->size(); ++k)  // the same kinds of number too
      EXPECT_EQ((*compact)[k].v.type(), read_as_json(text)[k].v.type()) << text;
  }
  // Ordinary changes are all taken.
  const std::vector<RemoteChange> plain = {change_with("title", "Buy milk"),
                                           change_with("sort", 2.5), change_with("due", nullptr),
                                           change_with("deleted", 0), change_with("x", -7)};
  // The loop above skips what the reader declines and would pass even if it declined everything;
  // these have to be taken.
  EXPECT_EQ(read_compact_remote_changes(write_remote_changes(plain)), plain);
  EXPECT_EQ(read_compact_remote_changes("[]"), std::vector<RemoteChange>{});
}

TEST(RemoteChangeTextTest, ReadsAValueAsTheJsonReaderDoes) {
  for (const RemoteChange& change : odd_changes()) {
    const std::string text = json_compact(change.v);
    const auto compact = read_compact_value(text);
    if (!compact) continue;
    const Json parsed = parse_json(text).value();
    EXPECT_TRUE(json_equal(*compact, parsed)) << text;
    EXPECT_EQ(compact->type(), parsed.type()) << text;
  }
  EXPECT_EQ(read_compact_value("\"Buy milk\""), Json("Buy milk"));
  // The value must fill the whole text: a space around it or a comma after it is declined, and so
  // are escapes, arrays, objects, a cut-off word and a number with a leading zero.
  for (const char* text : {"", " 1", "1 ", "1,", "\"a\\u0041\"", "[1]", "{}", "nul", "01"})
    EXPECT_EQ(read_compact_value(text), std::nullopt) << text;
}

TEST(RemoteChangeTextTest, LeavesEveryOtherTextToTheJsonReader) {
  const std::string one = R"({"h":"a","d":"b","e":"c","i":"d","f":"e","v":1})";
  // Some of these are valid JSON, such as the leading space or the swapped `d` and `h`, and others
  // are not, such as 01 or a number that ends in its point. nullopt says the same for both: not
  // taken here, so the JSON reader has to decide. 1e999 is beyond the range of a double.
  for (const std::string& text : std::vector<std::string>{
           "", " []", "[] ", "[", "[" + one, "[" + one + ",]", "[" + one + "] x", "{}",
           R"([{"d":"b","h":"a","e":"c","i":"d","f":"e","v":1}])",
           R"([{"h":"a","d":"b","e":"c","i":"d","f":"e","v":1,"x":2}])",
           R"([{"h":"a","d":"b","e":"c","i":"d","f":"e"}])",
           R"([{"h":"a\u0041","d":"b","e":"c","i":"d","f":"e","v":1}])",
           R"([{"h": "a","d":"b","e":"c","i":"d","f":"e","v":1}])",
           R"([{"h":1,"d":"b","e":"c","i":"d","f":"e","v":1}])",
           R"([{"h":"a","d":"b","e":"c","i":"d","f":"e","v":01}])",
           R"([{"h":"a","d":"b","e":"c","i":"d","f":"e","v":1.}])",
           R"([{"h":"a","d":"b","e":"c","i":"d","f":"e","v":1e999}])",
           R"([{"h":"a","d":"b","e":"c","i":"d","f":"e","v":nul}])",
           R"([{"h":"a","d":"b","e":"c","i":"d","f":"e","v":[1]}])"})
    EXPECT_EQ(read_compact_remote_changes(text), std::nullopt) << text;
}

}  // namespace
}  // namespace brindo
