// The strict JSON reader on any bytes: it must never crash, and what it reads must write out
// and read back as the same value.

#include "core/base/json.h"
#include "core/base/json_reader.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brindo;
  const std::string_view text = fuzz::as_text(data, size);

  std::size_t end = 0;
  const auto prefix = read_json_prefix(text, end);
  if (prefix) FUZZ_CHECK(end <= text.size());

  const auto node = read_json(text);
  FUZZ_CHECK(node.has_value() == parse_json(text).has_value());
  if (!node) return 0;
  FUZZ_CHECK(prefix.has_value());

  const Json value = node->to_json();
  const auto again = read_json(json_compact(value));
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(json_equal(again->to_json(), value));
  FUZZ_CHECK(json_equal(JsonNode::from_json(value).to_json(), value));
  const auto pretty = parse_json(json_pretty(value));
  FUZZ_CHECK(pretty.has_value() && json_equal(*pretty, value));
  return 0;
}
