// What a page call's answer is in JavaScript before it crosses to the page: its JSON text as
// one string, a raw answer (a file's bytes) as its Base64 under the raw-answer key (the real
// window's test sees the page read the values back and get an ArrayBuffer for the bytes).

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
  auto value = owned(page_answer_value(context.get(), page_answer_text(result)));
  jsc_context_set_value(context.get(), "v", value.get());
  auto seen = owned(jsc_context_evaluate(context.get(), script, -1));
  char* text = jsc_value_to_string(seen.get());
  std::string out = text != nullptr ? text : "";
  g_free(text);
  return out;
}

TEST(PageAnswer, RawBytesTravelAsBase64UnderTheRawAnswerKey) {
  const std::vector<std::uint8_t> bytes = {0, 1, 127, 128, 254, 255, '{', '"'};
  EXPECT_EQ(look_at(Json::binary(bytes), "v"), R"({"$brindoBytes":"AAF/gP7/eyI="})");
  EXPECT_EQ(look_at(Json::binary(std::vector<std::uint8_t>{}), "v"), R"({"$brindoBytes":""})");
}

TEST(PageAnswer, JsonResultsTravelAsOneStringThatReadsBackAsTheirValues) {
  const struct {
    Json result;
    const char* read_back;  // a script on the answer `v`
    const char* seen;
  } cases[] = {
      {Json::parse(R"({"b":[1,"x"],"a":null})"), "JSON.stringify(JSON.parse(v))",
       R"({"b":[1,"x"],"a":null})"},
      {Json("text"), "typeof JSON.parse(v) + ' ' + JSON.parse(v)", "string text"},
      {Json(), "JSON.parse(v) === null", "true"},
      // Text that is not plain ASCII, and a line separator, which JavaScript once refused.
      {Json("caf\u00e9 \u2028 \U0001F600"), R"(JSON.parse(v) === 'caf\u00e9 \u2028 \u{1F600}')",
       "true"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(look_at(c.result, "typeof v"), "string") << c.seen;
    EXPECT_EQ(look_at(c.result, c.read_back), c.seen);
  }
}

}  // namespace
}  // namespace brindo
