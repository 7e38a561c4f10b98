// A Microsoft To Do repeat pattern from any JSON text: reading never crashes, and a rule read
// survives its stored JSON form.

#include "core/base/json.h"
#include "core/recur/mstodo_pattern.h"
#include "core/recur/recurrence.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brindo;
  const auto pattern = parse_json(fuzz::as_text(data, size));
  if (!pattern) return 0;
  const auto rule = recurrence_from_mstodo(*pattern);
  if (!rule) return 0;
  FUZZ_CHECK(rule->interval != 0);
  const auto stored = parse_recurrence_json(write_recurrence_json(*rule));
  FUZZ_CHECK(stored.has_value() && *stored == *rule);
  return 0;
}
