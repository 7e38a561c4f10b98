/*
 * Checks how JSON values become SQL values and come back, and the normal form: booleans turn into
 * 0 or 1, whole floats below a limit into integers, arrays and objects into their compact text.
 * One table drives both json_to_sql and normal_form from the same JSON text; the plain tests cover
 * the way back and values that JSON cannot hold.
 */
#include "core/store/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brindo {
namespace {

// Names the type along with the value, so that INTEGER 3 and REAL 3.0 stay apart. The case numbers
// follow the order of the alternatives in SqlValue and must change with it.
std::string describe(const SqlValue& v) {
  switch (v.index()) {
    case 1:
      return "INTEGER " + std::to_string(std::get<std::int64_t>(v));
    case 2:
      // std::to_string would write 3.0 as 3.000000 and lose small digits.
      return "REAL " + json_compact(Json(std::get<double>(v)));
    case 3:
      return "TEXT " + std::get<std::string>(v);
    case 4:
      return "BLOB";
    default:
      return "NULL";
  }
}

// JSON text in, SQL value bound, normal form written as compact JSON.
struct MappingCase {
  const char* json;
  const char* sql;
  const char* normal;
  // Lets a failing case be printed as its JSON text.
  friend std::ostream& operator<<(std::ostream& os, const MappingCase& c) { return os << c.json; }
};

class ValueMappingTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(ValueMappingTest, BindsAndNormalises) {
  const Json value = Json::parse(GetParam().json);
  EXPECT_EQ(describe(json_to_sql(value)), GetParam().sql);
  EXPECT_EQ(json_compact(normal_form(value)), GetParam().normal);
}

// 9223372036854775807 is the largest signed 64-bit integer; one more no longer fits and is bound
// as a rounded REAL. The limit for whole floats is exclusive: 8999999999999999.0 becomes an
// integer, 9e15 stays a float. Object keys keep their order, b before a.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValueMappingTest,
    ::testing::Values(
        MappingCase{"null", "NULL", "null"}, MappingCase{"true", "INTEGER 1", "1"},
        MappingCase{"false", "INTEGER 0", "0"}, MappingCase{"3", "INTEGER 3", "3"},
        MappingCase{"-7", "INTEGER -7", "-7"},
        MappingCase{"9223372036854775807", "INTEGER 9223372036854775807", "9223372036854775807"},
        MappingCase{"-9223372036854775808", "INTEGER -9223372036854775808", "-9223372036854775808"},
        MappingCase{"9223372036854775808", "REAL 9.223372036854776e+18", "9.223372036854776e+18"},
        MappingCase{"3.0", "REAL 3.0", "3"}, MappingCase{"2.5", "REAL 2.5", "2.5"},
        MappingCase{"-4.0", "REAL -4.0", "-4"}, MappingCase{"1e2", "REAL 100.0", "100"},
        MappingCase{"8999999999999999.0", "REAL 8.999999999999999e+15", "8999999999999999"},
        MappingCase{"9e15", "REAL 9e+15", "9e+15"}, MappingCase{"-9e15", "REAL -9e+15", "-9e+15"},
        MappingCase{"\"2026-03-05\"", "TEXT 2026-03-05", "\"2026-03-05\""},
        MappingCase{"\"\"", "TEXT ", "\"\""},
        MappingCase{"[1, \"a\"]", "TEXT [1,\"a\"]", "\"[1,\\\"a\\\"]\""},
        MappingCase{"{\"b\": 1, \"a\": null}", "TEXT {\"b\":1,\"a\":null}",
                    "\"{\\\"b\\\":1,\\\"a\\\":null}\""}));

TEST(ValueTest, SqlToJsonKeepsRealsAsRead) {
  EXPECT_EQ(json_compact(sql_to_json(SqlValue(3.0))), "3.0");
  EXPECT_EQ(json_compact(sql_to_json(SqlValue(std::int64_t{3}))), "3");
  EXPECT_EQ(json_compact(sql_to_json(SqlValue(std::monostate{}))), "null");
  // A blob, an infinity and a NaN have no JSON form, so each is read as null.
  EXPECT_EQ(json_compact(sql_to_json(SqlValue(SqlBlob{1, 2}))), "null");
  EXPECT_EQ(json_compact(sql_to_json(SqlValue(std::numeric_limits<double>::infinity()))), "null");
  EXPECT_EQ(json_compact(sql_to_json(SqlValue(std::nan("")))), "null");
  // The byte FF is never valid UTF-8; U+FFFD, the bytes EF BF BD, takes its place.
  EXPECT_EQ(sql_to_json(SqlValue(std::string("a\xFF"))), Json("a\xEF\xBF\xBD"));
  EXPECT_TRUE(sql_to_json(SqlValue(3.0)).is_number_float());
  EXPECT_TRUE(sql_to_normal_json(SqlValue(3.0)).is_number_integer());
}

TEST(ValueTest, NormalFormIsStable) {
  // [1] becomes the text "[1]" on the first pass, and the second must not quote it again. The last
  // number is beyond the signed 64-bit range.
  for (const char* text :
       {"null", "true", "3.0", "2.5", "9e15", "[1]", "\"x\"", "18446744073709551615"}) {
    const Json once = normal_form(Json::parse(text));
    EXPECT_TRUE(json_equal(normal_form(once), once)) << text;
  }
}

}  // namespace
}  // namespace brindo
