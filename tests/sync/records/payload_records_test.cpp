/*
 * Pins the JSON text of change batches, file blobs and invite infos, both as written and as read
 * back. Writers are held to exact bytes: compact, with members in a fixed order. Readers are
 * looser about order, unknown members and surrounding whitespace, but strict about missing,
 * repeated or wrongly typed members. Refusals are compared as whole messages, line and column
 * included, so a change in wording or in where the parser stops fails here. One last check covers
 * telling a batch from other payloads by its first byte.
 */
#include "sync/payload_records.h"
#include "support/result_asserts.h"

#include <gtest/gtest.h>

namespace brindo {
namespace {

// Its length also feeds an expected column in ReadErrors, so the text can change without that
// number being edited.
constexpr std::string_view kChange =
    R"({"h":"0001700000000-00000-abcd1234","d":"abcd1234","e":"task","i":"t1","f":"title","v":"Buy milk"})";

TEST(ChangeBatch, WritesCompactJsonInDeclaredOrder) {
  std::vector<RemoteChange> changes = {
      {"0001700000000-00000-abcd1234", "abcd1234", "task", "t1", "title", Json("Buy milk")},
      {"0001700000000-00001-abcd1234", "abcd1234", "task", "t1", "notes", Json(nullptr)},
      {"h", "d", "e", "i", "f", Json::parse(R"({"b":[1,2.5,"\"é/"],"a":true})")},
  };
  // A null value is written out as "v":null rather than dropped, since the reader demands v.
  // Inside v, "b" stays ahead of "a" as parsed, and é and / go out unescaped.
  EXPECT_EQ(
      change_batch_json(changes),
      "[" + std::string(kChange) +
          R"(,{"h":"0001700000000-00001-abcd1234","d":"abcd1234","e":"task","i":"t1","f":"notes","v":null})"
          R"(,{"h":"h","d":"d","e":"e","i":"i","f":"f","v":{"b":[1,2.5,"\"é/"],"a":true}}])");
  EXPECT_EQ(change_batch_json({}), "[]");
  auto back = ASSERT_VALUE(read_change_batch(to_bytes(change_batch_json(changes))));
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].v, Json("Buy milk"));
  EXPECT_TRUE(back[1].v.is_null());
  EXPECT_TRUE(json_equal(back[2].v, changes[2].v));
}

TEST(ChangeBatch, ReadsMembersInAnyOrderAndSkipsUnknownOnes) {
  // The number kinds sit at the edges: 18446744073709551615 is the largest unsigned 64-bit value
  // and stays an integer, one more turns into a float, and 1e2 is a float although it equals 100.
  // The last element shows that an entity named "nope" and an empty id are not the reader's
  // concern.
  const std::string text =
      R"([{"v":18446744073709551615,"x":[{"a":[1,{}]}],"f":"n","i":"t1","e":"task","d":"dev","h":"c"},)"
      R"({"h":"c","d":"dev","e":"task","i":"t2","f":"n","v":-9223372036854775808},)"
      R"({"h":"c","d":"dev","e":"task","i":"t3","f":"n","v":1e2},)"
      R"({"h":"c","d":"dev","e":"nope","i":"","f":"_out","v":18446744073709551616}])"
      "\n";
  auto batch = ASSERT_VALUE(read_change_batch(to_bytes(text)));
  ASSERT_EQ(batch.size(), 4u);
  EXPECT_EQ(batch[0].h, "c");
  EXPECT_EQ(batch[0].i, "t1");
  EXPECT_TRUE(batch[0].v.is_number_unsigned());
  EXPECT_EQ(batch[0].v.get<std::uint64_t>(), 18446744073709551615ull);
  EXPECT_TRUE(batch[1].v.is_number_integer());
  EXPECT_EQ(batch[1].v.get<std::int64_t>(), INT64_MIN);
  EXPECT_TRUE(batch[2].v.is_number_float());
  EXPECT_TRUE(batch[3].v.is_number_float());
  EXPECT_EQ(batch[3].e, "nope");
  EXPECT_EQ(batch[3].i, "");
}

struct ReadCase {
  const char* name;
  std::string payload;
  std::string error;
};

// Gives depth opening brackets and then as many closing ones, so nested(2) is [[]].
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ChangeBatch, ReadErrors) {
  // The batch's array and the change's object already take two levels, so 125 more make 127, which
  // is accepted, and 126 make 128, which is not.
  const std::string deep_in_v =
      R"([{"h":"c","d":"d","e":"e","i":"i","f":"f","v":)" + nested(125) + "}]";
  const std::string too_deep_in_v =
      R"([{"h":"c","d":"d","e":"e","i":"i","f":"f","v":)" + nested(126) + "}]";
  ASSERT_OK(read_change_batch(to_bytes(deep_in_v)));

  // Columns count from 1 and point at the last character consumed. An array or object of the wrong
  // type is refused before its bracket is consumed, hence column 0, while a scalar is read first,
  // hence column 3 for "x". With several members missing, the first in declared order is named. In
  // the too deep case 46 characters come before the nested value, so its 126th bracket is column
  // 172.
  const ReadCase cases[] = {
      {"empty", "", "EOF while parsing a value at line 1 column 0"},
      {"not an array", R"({"h":"c"})", "invalid type: map, expected a sequence at line 1 column 0"},
      {"a string", R"("x")", "invalid type: string \"x\", expected a sequence at line 1 column 3"},
      {"element not an object", R"([1])",
       "invalid type: integer `1`, expected struct RemoteChange at line 1 column 2"},
      {"missing v", R"([{"h":"c","d":"d","e":"e","i":"i","f":"f"}])",
       "missing field `v` at line 1 column 42"},
      {"missing h and v", R"([{"d":"d","e":"e","i":"i","f":"f"}])",
       "missing field `h` at line 1 column 34"},
      {"duplicate h", R"([{"h":"c","h":"c","d":"d","e":"e","i":"i","f":"f","v":1}])",
       "duplicate field `h` at line 1 column 13"},
      {"h a number", R"([{"h":5,"d":"d","e":"e","i":"i","f":"f","v":1}])",
       "invalid type: integer `5`, expected a string at line 1 column 7"},
      {"h null", R"([{"h":null,"d":"d","e":"e","i":"i","f":"f","v":1}])",
       "invalid type: null, expected a string at line 1 column 10"},
      {"key in other case", R"([{"H":"c","d":"d","e":"e","i":"i","f":"f","v":1}])",
       "missing field `h` at line 1 column 48"},
      {"one good, one bad", "[" + std::string(kChange) + ",{}]",
       "missing field `h` at line 1 column " + std::to_string(kChange.size() + 4)},
      {"trailing", "[] x", "trailing characters at line 1 column 4"},
      {"second line", "[\n  {\"h\": 1}]",
       "invalid type: integer `1`, expected a string at line 2 column 9"},
      {"too deep", too_deep_in_v, "recursion limit exceeded at line 1 column 172"},
      {"starts with a space", " []x", "trailing characters at line 1 column 4"},
  };
  for (const ReadCase& c : cases) {
    auto batch = read_change_batch(to_bytes(c.payload));
    ASSERT_FALSE(batch) << c.name;
    EXPECT_EQ(batch.error().full(), c.error) << c.name;
  }
}

TEST(FileBlob, WritesAndReads) {
  const FileBlob blob{"f1", "u/a b.txt", "aGk="};
  EXPECT_EQ(as_text(serialize_file_blob(blob)),
            R"({"file":"f1","path":"u/a b.txt","data":"aGk="})");
  // The reader leaves data as Base64 text; it does not decode it.
  auto back = ASSERT_VALUE(
      read_file_blob(to_bytes(R"({"data":"aGk=","path":"u/a b.txt","file":"f1","size":3})"
                              "\n")));
  EXPECT_EQ(back.file, "f1");
  EXPECT_EQ(back.path, "u/a b.txt");
  EXPECT_EQ(back.data, "aGk=");

  // The blank before [] counts as column 1 and the bracket is not consumed, so the error lands
  // there.
  const ReadCase cases[] = {
      {"empty", "", "EOF while parsing a value at line 1 column 0"},
      {"a batch with a blank first", " []",
       "invalid type: sequence, expected struct FileBlob at line 1 column 1"},
      {"missing data", R"({"file":"f","path":"p"})", "missing field `data` at line 1 column 23"},
      {"data a number", R"({"file":"f","path":"p","data":3})",
       "invalid type: integer `3`, expected a string at line 1 column 31"},
      {"trailing", R"({"file":"f","path":"p","data":""}.)",
       "trailing characters at line 1 column 34"},
  };
  for (const ReadCase& c : cases) {
    auto read = read_file_blob(to_bytes(c.payload));
    ASSERT_FALSE(read) << c.name;
    EXPECT_EQ(read.error().full(), c.error) << c.name;
  }
}

// A yes does not promise a readable batch, as "[garbage" shows. A no can also fall on text the
// batch reader would take: it skips a leading blank, but this check does not.
TEST(PayloadKind, OnlyTheFirstByteCounts) {
  EXPECT_TRUE(is_change_batch(to_bytes("[]")));
  EXPECT_TRUE(is_change_batch(to_bytes("[garbage")));
  EXPECT_FALSE(is_change_batch(to_bytes(" []")));
  EXPECT_FALSE(is_change_batch(to_bytes("")));
  EXPECT_FALSE(is_change_batch(to_bytes("{}")));
}

TEST(InviteInfo, CutsTitleAndNameByCharacters) {
  // 250 two-byte characters make 500 bytes. The writer keeps 200 characters, which is the 400
  // bytes compared below; a cut at 200 bytes would leave only 100. The name is cut from 150 to
  // 100.
  std::string title;
  for (int i = 0; i < 250; ++i) title += "\xC3\xA9";  // é, two bytes
  const std::string name(150, 'n');
  const InviteInfo info{"KEY", "https://s", "p1", title, name};
  const std::string text(as_text(serialize_invite_info(info)));
  EXPECT_EQ(text, R"({"k":"KEY","url":"https://s","project":"p1","title":")" +
                      title.substr(0, 400) + R"(","from":")" + name.substr(0, 100) + R"("})");

  // Only writing cuts: a 300-character title, longer than the writer would send, is read back
  // whole.
  const std::string long_title(300, 't');
  auto back = ASSERT_VALUE(read_invite_info(
      to_bytes(R"({"k":"K","url":"u","project":"p","title":")" + long_title + R"(","from":"f"})")));
  EXPECT_EQ(back.title, long_title);

  auto missing = read_invite_info(to_bytes(R"({"k":"K","url":"u","project":"p","title":"t"})"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().full(), "missing field `from` at line 1 column 45");
  auto list = read_invite_info(to_bytes("[]"));
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().full(),
            "invalid type: sequence, expected struct InviteInfo at line 1 column 0");
}

}  // namespace
}  // namespace brindo
