// What a page call's answer is in JavaScript before it crosses to the page: JSON results as
// their values, a raw answer (a file's bytes) as its Base64 under the raw-answer key (the real
// window's test sees the page get an ArrayBuffer).

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "desktop/page_view.h"

namespace brindo {
namespace {

// Owns a GObject reference. A shared pointer on purpose: this file then holds the program's
// copy of the shared-pointer code, built without the type check JavaScriptCore's objects fail.
template <class T>
std::shared_ptr<T> owned(T* object) {
  return std::shared_ptr<T>(object, [](T* p) { g_object_unref(p); });
}

// Evaluates `script` with the answer bound to `v`; gives the result as text.
std::string look_at(const Json& result, const char* script) {
  auto context = owned(jsc_context_new());
  auto value = owned(page_answer_value(context.get(), result));
  jsc_context_set_value(context.get(), "v", value.get());
  auto seen = owned(jsc_context_evaluate(context.get(), script, -1));
  char* text = jsc_value_to_string(seen.get());
  std::string out = text != nullptr ? text : "";
  g_free(text);
  return out;
}

TEST(PageAnswer, RawBytesTravelAsBase64UnderTheRawAnswerKey) {
  const std::vector<std::uint8_t> bytes = {0, 1, 127, 128, 254, 255, '{', '"'};
  EXPECT_EQ(look_at(Json::binary(bytes), "JSON.stringify(v)"),
            R"({"$brindoBytes":"AAF/gP7/eyI="})");
  EXPECT_EQ(look_at(Json::binary(std::vector<std::uint8_t>{}), "JSON.stringify(v)"),
            R"({"$brindoBytes":""})");
}

TEST(PageAnswer, JsonResultsArriveAsTheirValues) {
  EXPECT_EQ(look_at(Json::parse(R"({"b":[1,"x"],"a":null})"), "JSON.stringify(v)"),
            R"({"b":[1,"x"],"a":null})");
  EXPECT_EQ(look_at(Json("text"), "typeof v + ' ' + v"), "string text");
  EXPECT_EQ(look_at(Json(), "v === null"), "true");
}

}  // namespace
}  // namespace brindo
