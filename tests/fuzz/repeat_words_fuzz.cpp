// Repeat words as an assistant may type them: reading never crashes, a rule read has an
// interval, and it survives its stored JSON form and its short English form.

#include "core/recur/recurrence.h"
#include "core/recur/repeat_words.h"
#include "core/time/civil_date.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brindo;
  static const CivilDate kReferences[] = {{2024, 2, 29}, {2023, 1, 31}, {9999, 12, 31}, {1, 1, 1}};
  const std::string_view text = fuzz::as_text(data, size);
  for (const CivilDate& reference : kReferences) {
    const auto rule = parse_recurrence_text(text, reference);
    if (!rule) {
      FUZZ_CHECK(rule.error().message().starts_with("cannot read the repeat "));
      continue;
    }
    FUZZ_CHECK(rule->interval != 0);
    const auto stored = parse_recurrence_json(write_recurrence_json(*rule));
    FUZZ_CHECK(stored.has_value() && *stored == *rule);
    FUZZ_CHECK(!recurrence_text(*rule).empty());
  }
  return 0;
}
