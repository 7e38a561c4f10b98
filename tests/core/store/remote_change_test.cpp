/*
 * Pins down the JSON text of lists of remote changes. The writer is held to exact text, which must
 * read back as the same records. The reader may meet keys in another order or keys it doesn't
 * know, and it answers bad input with an error whose full wording, position included, is checked
 * here.
 */
#include "core/store/remote_change.h"
#include "support/result_asserts.h"

#include <gtest/gtest.h>

namespace brindo {
namespace {

TEST(RemoteChangeTest, WritesCompactKeysInOrder) {
  const std::vector<RemoteChange> changes = {
      {"1772694489000-00000-abcd1234", "abcd1234", "task", "t1", "title", "Buy \"milk\""},
      {"1772694489000-00001-abcd1234", "abcd1234", "task", "t1", "sort", 2.5},
      {"1772694489000-00002-abcd1234", "abcd1234", "task", "t1", "due", nullptr},
  };
  EXPECT_EQ(
      write_remote_changes(changes),
      R"([{"h":"1772694489000-00000-abcd1234","d":"abcd1234","e":"task","i":"t1","f":"title","v":"Buy \"milk\""},)"
      R"({"h":"1772694489000-00001-abcd1234","d":"abcd1234","e":"task","i":"t1","f":"sort","v":2.5},)"
      R"({"h":"1772694489000-00002-abcd1234","d":"abcd1234","e":"task","i":"t1","f":"due","v":null}])");
  EXPECT_EQ(read_remote_changes(write_remote_changes(changes)).value(), changes);
}

TEST(RemoteChangeTest, ReadsAnyKeyOrderAndKeepsValuesAsJson) {
  // The keys come in reverse and the unknown `extra` is passed over. The 3.0 must come back as
  // 3.0, not 3, so a float keeps its kind even deep inside a value.
  auto r = ASSERT_VALUE(read_remote_changes(
      R"([{"v":[1,{"a":3.0}],"f":"x","i":"id","e":"task","d":"dev","h":"h","extra":1}])"));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(json_compact(r[0].v), R"([1,{"a":3.0}])");
  EXPECT_EQ(r[0].h, "h");
}

TEST(RemoteChangeTest, ReaderErrors) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Columns count from 1: the missing `v` shows only at the closing brace, the 42nd character, and
  // the second `h` at its closing quote, the 13th. A wrong outer type is reported at column 0,
  // before a character is taken.
  const Case cases[] = {
      {R"(["x"])", "invalid type: string \"x\", expected struct RemoteChange at line 1 column 4"},
      {R"([{"h":"a","d":"b","e":"c","i":"d","f":"e"}])", "missing field `v` at line 1 column 42"},
      {R"([{"h":1}])", "invalid type: integer `1`, expected a string at line 1 column 7"},
      {R"([{"h":"a","h":"b"}])", "duplicate field `h` at line 1 column 13"},
      {R"({})", "invalid type: map, expected a sequence at line 1 column 0"},
      {R"([] x)", "trailing characters at line 1 column 4"},
  };
  for (const auto& c : cases) {
    auto r = read_remote_changes(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().full(), c.error) << c.text;
  }
}

}  // namespace
}  // namespace brindo
