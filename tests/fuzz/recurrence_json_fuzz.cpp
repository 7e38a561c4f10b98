// A stored repeat rule from any text: reading never crashes, a rule read writes back to a text
// that reads as the same rule, and the dates it gives keep their promises (the next date is
// later, the first fitting date is not earlier) on any reference day.

#include "core/recur/occurrence.h"
#include "core/recur/recurrence.h"
#include "core/recur/repeat_words.h"
#include "core/time/civil_date.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brindo;
  static const CivilDate kDays[] = {
      {2024, 2, 29}, {2023, 1, 31}, {2024, 12, 31}, {9999, 12, 25}, {1, 1, 1}};
  const auto rule = parse_recurrence_json(fuzz::as_text(data, size));
  if (!rule) return 0;

  const auto again = parse_recurrence_json(write_recurrence_json(*rule));
  FUZZ_CHECK(again.has_value() && *again == *rule);
  const auto from_value = recurrence_from_json_value(recurrence_to_json_value(*rule));
  FUZZ_CHECK(from_value.has_value() && *from_value == *rule);
  (void)recurrence_text(*rule);

  for (const CivilDate& day : kDays) {
    const auto next = next_occurrence(*rule, day);
    if (next) FUZZ_CHECK(is_valid_date(*next) && *next > day);
    const CivilDate first = first_occurrence_from(*rule, day);
    FUZZ_CHECK(is_valid_date(first) && first >= day);
  }
  return 0;
}
