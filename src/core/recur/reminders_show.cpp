/*
 * Converts three display switches between their struct and a JSON object. Reading goes from text
 * to node to struct, with one callback per key that sets a flag and leaves it false when the key
 * is missing; writing puts out all three keys whatever their values.
 */
#include "core/recur/reminders_show.h"

#include "core/base/json_decode.h"

namespace brindo {

Result<RemindersShow> parse_reminders_show_json(std::string_view text) {
  const JsonNode node = BRINDO_TRY(read_json(text));
  return decode_reminders_show(node);
}

Result<RemindersShow> decode_reminders_show(const JsonNode& node) {
  RemindersShow show;
  const auto flag = [](bool& target) {
    // Refers to the flag inside `show`, which outlives the decode_struct call that runs the
    // callback.
    return [&target](const JsonNode& v) -> Status {
      target = BRINDO_TRY(decode_bool(v));
      return {};
    };
  };
  BRINDO_TRY(decode_struct(node, "struct RemindersShow",
                           {
                               {"today", false, flag(show.today)},
                               {"scheduled", false, flag(show.scheduled)},
                               {"calendar", false, flag(show.calendar)},
                           }));
  return show;
}

Json reminders_show_to_json_value(const RemindersShow& show) {
  Json out = Json::object();
  out["today"] = show.today;
  out["scheduled"] = show.scheduled;
  out["calendar"] = show.calendar;
  return out;
}

std::string write_reminders_show_json(const RemindersShow& show) {
  return json_compact(reminders_show_to_json_value(show));
}

}  // namespace brindo
