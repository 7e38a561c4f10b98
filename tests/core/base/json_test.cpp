/*
 * Pins down the JSON layer: comparing and printing values, the exact text and place of reading
 * errors, and decoding a record. Text goes in through read_json, whose nodes carry positions for
 * later decoding errors, or through parse_json, which gives a plain value; several tests run both
 * and require the same outcome. Long lists of byte values may be kept as binary, and from_json and
 * to_json show that the numbers stay the same.
 */
#include "core/base/json.h"

#include <gtest/gtest.h>

#include "core/base/json_decode.h"
#include "core/base/json_reader.h"
#include "support/result_asserts.h"

namespace brindo {
namespace {

TEST(JsonTest, EqualityKeepsIntegersAndRealsApart) {
  EXPECT_FALSE(json_equal(Json(3), Json(3.0)));
  // Signed and unsigned integers of the same value are equal; only the step from integer to real
  // makes a difference, also inside arrays.
  EXPECT_TRUE(json_equal(Json(3), Json(static_cast<std::uint64_t>(3))));
  EXPECT_TRUE(json_equal(Json(2.5), Json(2.5)));
  EXPECT_FALSE(json_equal(Json("1"), Json(1)));
  EXPECT_TRUE(json_equal(Json::parse(R"({"a":1,"b":[1,2]})"), Json::parse(R"({"b":[1,2],"a":1})")));
  EXPECT_FALSE(json_equal(Json::parse(R"([1])"), Json::parse(R"([1.0])")));
}

TEST(JsonTest, CompactReplacesInvalidUtf8) {
  EXPECT_EQ(json_compact(Json("a\xFF")), "\"a\uFFFD\"");
  Json o = Json::object();
  o["z"] = 1;
  o["a"] = nullptr;
  // Keys print in the order they were added, z before a, so the output is not sorted.
  EXPECT_EQ(json_compact(o), R"({"z":1,"a":null})");
}

// One text and the error it must give. A column counts the characters read on its line up to and
// including the offending one, so the x in "{} x" is at column 4, and an empty text ends at column
// 0.
struct ReadCase {
  const char* text;
  const char* error;  // empty: reads fine
  // Lets a failing case show its JSON text in the test output.
  friend std::ostream& operator<<(std::ostream& os, const ReadCase& c) { return os << c.text; }
};

class JsonReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(JsonReadTest, ErrorTexts) {
  const auto r = read_json(GetParam().text);
  if (*GetParam().error == 0) {
    EXPECT_TRUE(r) << r.error().full();
  } else {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().full(), GetParam().error);
  }
  // Read straight into a value, with or without byte lists kept, the text reads the same.
  for (const JsonByteLists lists : {JsonByteLists::kNumbers, JsonByteLists::kBinary}) {
    const auto value = parse_json(GetParam().text, lists);
    if (*GetParam().error == 0) {
      ASSERT_TRUE(value) << value.error().full();
      // r still holds the node tree from read_json, so this compares the two ways of reading with
      // each other.
      EXPECT_TRUE(json_equal(*value, r->to_json()));
    } else {
      ASSERT_FALSE(value);
      EXPECT_EQ(value.error().full(), GetParam().error);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonReadTest,
    ::testing::Values(ReadCase{"", "EOF while parsing a value at line 1 column 0"},
                      ReadCase{"  {\"a\": [1, 2.5, -3, true, null]}  \n", ""},
                      ReadCase{"{} x", "trailing characters at line 1 column 4"},
                      ReadCase{"{\n\"a\":1,\n}", "trailing comma at line 3 column 1"},
                      ReadCase{"[1 2]", "expected `,` or `]` at line 1 column 4"},
                      ReadCase{"{\"a\" 1}", "expected `:` at line 1 column 6"},
                      ReadCase{"{1:2}", "key must be a string at line 1 column 2"},
                      ReadCase{"tru", "EOF while parsing a value at line 1 column 3"},
                      ReadCase{"nul1", "expected ident at line 1 column 4"},
                      ReadCase{"01", "invalid number at line 1 column 2"},
                      ReadCase{"1e999", "number out of range at line 1 column 5"},
                      ReadCase{"\"a\\x\"", "invalid escape at line 1 column 4"},
                      ReadCase{"[", "EOF while parsing a list at line 1 column 1"},
                      ReadCase{"x", "expected value at line 1 column 1"}));

// 127 open lists are the deepest allowed. The 128th bracket fails as soon as it is read, hence
// column 128, before any closing bracket.
TEST(JsonReadTest, RecursionLimit) {
  EXPECT_TRUE(read_json(std::string(127, '[') + std::string(127, ']')));
  const auto r = read_json(std::string(128, '[') + std::string(128, ']'));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().full(), "recursion limit exceeded at line 1 column 128");
}

// A long list of byte values (a file's bytes sent as numbers) is kept as those bytes when the
// reader is asked to, and reads back as the same numbers; a list with anything else in it, or
// a short one, stays a list, and a faulty one fails with the same text at the same place.
TEST(JsonReadTest, LongByteListsAreKeptAsBytes) {
  // Builds a list of count items: count - 1 byte values, then last as given, which lets a caller
  // put one odd item at the very end. After every ninth value, starting with the first, come a
  // space, a comma and a line break, so white space and line counting are tested too.
  const auto bytes_list = [](std::size_t count, const std::string& last) {
    std::string text = "[";
    for (std::size_t i = 0; i + 1 < count; ++i)
      text += std::to_string(i * 7 % 256) + (i % 9 ? "," : " ,\n ");
    return text + last + "]";
  };
  // The shortest list that is kept as bytes; one item fewer stays a list, as the first case of the
  // loop below shows.
  const std::string text = bytes_list(kCompactByteListMin, "255");
  const Json kept = ASSERT_VALUE(parse_json(text, JsonByteLists::kBinary));
  ASSERT_TRUE(kept.is_binary());
  ASSERT_EQ(kept.get_binary().size(), kCompactByteListMin);
  EXPECT_EQ(kept.get_binary()[100], 100 * 7 % 256);
  EXPECT_EQ(kept.get_binary().back(), 255);
  const Json numbers = ASSERT_VALUE(parse_json(text));
  ASSERT_TRUE(numbers.is_array());
  // from_json turns the binary value back into one node per byte, so it equals the list read as
  // numbers. Item 100 is 700 % 256 = 188.
  EXPECT_TRUE(json_equal(JsonNode::from_json(kept).to_json(), numbers));
  EXPECT_EQ(decode_u8(JsonNode::from_json(kept).items[100]).value(), 100 * 7 % 256);

  // The odd item comes last, so nothing before it shows that the list cannot be kept as bytes. 1.0
  // and 1e0 have a byte's value but are reals, and storing them as bytes would lose that.
  for (const std::string& list :
       {bytes_list(kCompactByteListMin - 1, "1"), bytes_list(kCompactByteListMin, "256"),
        bytes_list(kCompactByteListMin, "-1"), bytes_list(kCompactByteListMin, "1.0"),
        bytes_list(kCompactByteListMin, "1e0"), bytes_list(kCompactByteListMin, "\"a\""),
        bytes_list(kCompactByteListMin, "[1]")}) {
    const Json value = ASSERT_VALUE(parse_json(list, JsonByteLists::kBinary));
    EXPECT_TRUE(value.is_array());
    EXPECT_TRUE(json_equal(value, parse_json(list).value()));
  }
  // A leading zero, a trailing comma and a text cut off inside the list. The cut only works while
  // text is longer than 9000 characters; a shorter one would stay whole and read without error.
  for (const std::string& faulty : {bytes_list(kCompactByteListMin, "01"),
                                    bytes_list(kCompactByteListMin, "1,"), text.substr(0, 9000)}) {
    const auto kept_fault = parse_json(faulty, JsonByteLists::kBinary);
    ASSERT_FALSE(kept_fault);
    // The full text includes line and column, so the byte path must count the line breaks in the
    // list just as read_json does.
    EXPECT_EQ(kept_fault.error().full(), read_json(faulty).error().full());
  }
}

TEST(JsonReadTest, NumbersKeepTheirKind) {
  const Json v =
      parse_json("[18446744073709551615, -9223372036854775808, 3.0, 99999999999999999999]").value();
  // The first two are the largest unsigned and the smallest signed 64-bit integers. The last
  // number is beyond both ranges and becomes a real instead of failing.
  EXPECT_TRUE(v[0].is_number_unsigned());
  EXPECT_TRUE(v[1].is_number_integer());
  EXPECT_TRUE(v[2].is_number_float());
  EXPECT_TRUE(v[3].is_number_float());
}

// Strings read as runs of plain bytes between escapes; the parsed value carries the same texts,
// repeated keys keeping their last value in their first place.
TEST(JsonReadTest, StringsWithAndWithoutEscapes) {
  const auto value = ASSERT_VALUE(parse_json(
      R"({"plain": "abc", "mixed": "a\"b\\c\/d\n\u00e9\ud83d\ude00end", "": "", "plain": ["x", "\t"]})"));
  EXPECT_EQ(
      json_compact(value),
      "{\"plain\":[\"x\",\"\\t\"],\"mixed\":\"a\\\"b\\\\c/d\\n\u00e9\U0001F600end\",\"\":\"\"}");
  const auto bad = read_json("\"abc\x01\"");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().full(),
            "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 5");
  EXPECT_EQ(read_json("\"abc").error().full(), "EOF while parsing a string at line 1 column 4");
}

TEST(JsonDecodeTest, RecordErrors) {
  // Reads a text and decodes it with a table of fields: key, whether it is required, and a setter.
  // A setter returns a Status, so a decoding error inside it becomes the result of the whole
  // record.
  const auto read_record = [](const char* text) -> Status {
    const JsonNode node = BRINDO_TRY(read_json(text));
    std::string name;
    std::uint32_t n = 0;
    return decode_struct(node, "struct Rec",
                         {{"name", true,
                           [&](const JsonNode& v) -> Status {
                             name = BRINDO_TRY(decode_string(v));
                             return {};
                           }},
                          {"n", false, [&](const JsonNode& v) -> Status {
                             n = BRINDO_TRY(decode_u32(v));
                             return {};
                           }}});
  };
  // An unknown key is skipped, and n may be absent because it is not required.
  EXPECT_TRUE(read_record(R"({"name":"x","other":[1]})"));
  // The place is the last character of what is at fault: the closing brace at column 2, the second
  // name key ending at 18, null ending at 12.
  EXPECT_EQ(read_record("{}").error().full(), "missing field `name` at line 1 column 2");
  EXPECT_EQ(read_record(R"({"name":"a","name":"b"})").error().full(),
            "duplicate field `name` at line 1 column 18");
  EXPECT_EQ(read_record(R"({"name":3})").error().full(),
            "invalid type: integer `3`, expected a string at line 1 column 9");
  EXPECT_EQ(read_record(R"({"name":null})").error().full(),
            "invalid type: null, expected a string at line 1 column 12");
  // A negative integer has the right type but the wrong range, so it is an invalid value; 2.5 is
  // an invalid type.
  EXPECT_EQ(read_record(R"({"name":"a","n":-1})").error().full(),
            "invalid value: integer `-1`, expected u32 at line 1 column 18");
  EXPECT_EQ(read_record(R"({"name":"a","n":2.5})").error().full(),
            "invalid type: floating point `2.5`, expected u32 at line 1 column 19");
  // A list in place of the record is reported at column 0, not at the end of the list.
  EXPECT_EQ(read_record(R"([1])").error().full(),
            "invalid type: sequence, expected struct Rec at line 1 column 0");
}

}  // namespace
}  // namespace brindo
