/*
 * Turns the arguments of add_task and update_task into new column values, and a repeat argument
 * into a stored rule. Small readers check one argument each and keep absent, null and wrong type
 * apart; task_changes_from_args collects their results in a map. Repeat is handled separately by
 * parse_repeat_words, because it needs a date to count from. The caller passes it the `due` found
 * in that map, so the map must be built first, and then merges the outcome back into it.
 */
#include "mcp/tool_fields.h"

#include "core/base/text.h"
#include "core/recur/occurrence.h"
#include "core/recur/recurrence.h"
#include "core/recur/repeat_words.h"
#include "core/time/civil_date.h"
#include "mcp/name_resolution.h"
#include "mcp/tool_args.h"

namespace brindo {
namespace {

Error needs(std::string_view key, std::string_view what) {
  return Error("'" + std::string(key) + "' " + std::string(what));
}

// The text under `key`: nothing when absent or null, else the string or the type error.
Result<std::optional<std::string>> text_value(const Json& arguments, std::string_view key) {
  const Json* value = find_arg(arguments, key);
  if (value == nullptr || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return std::unexpected(needs(key, "needs text"));
  return std::optional<std::string>(value->get<std::string>());
}

// Three outcomes: an error for a wrong type, an empty optional for absent or null, else the flag.
// Callers must test the optional, not the flag, or false would be lost.
Result<std::optional<bool>> flag_value(const Json& arguments, std::string_view key) {
  const Json* value = find_arg(arguments, key);
  if (value == nullptr || value->is_null()) return std::optional<bool>();
  if (!value->is_boolean()) return std::unexpected(needs(key, "needs true or false"));
  return std::optional<bool>(value->get<bool>());
}

// A clearable text: present with blank text or null clears the column.
Status put_clearable(ToolTaskFields& fields, const Json& arguments, std::string_view key,
                     const char* column) {
  // Uses find_arg directly because absent and null differ here: absent adds no key and leaves the
  // column alone, null adds a key that clears it.
  const Json* value = find_arg(arguments, key);
  if (value == nullptr) return {};
  if (value->is_null()) {
    fields[column] = nullptr;
    return {};
  }
  if (!value->is_string()) return std::unexpected(needs(key, "needs text"));
  std::string_view trimmed = trim_white_space(value->get_ref<const std::string&>());
  fields[column] = trimmed.empty() ? Json(nullptr) : Json(std::string(trimmed));
  return {};
}

// Blank text counts as not given, so a title of spaces cannot wipe the stored title.
Result<std::optional<std::string>> name_value(const Json& arguments, std::string_view key) {
  std::optional<std::string> text = BRINDO_TRY(text_value(arguments, key));
  if (!text) return text;
  std::string_view trimmed = trim_white_space(*text);
  if (trimmed.empty()) return std::optional<std::string>();
  return std::optional<std::string>(std::string(trimmed));
}

bool means_never(std::string_view trimmed) {
  std::string word = lowercase_unicode(trimmed);
  return word == "no" || word == "off" || word == "none" || word == "never";
}

}  // namespace

Result<ToolTaskFields> task_changes_from_args(Store& store, std::string_view today,
                                              const Json& arguments) {
  ToolTaskFields fields;
  if (auto title = BRINDO_TRY(name_value(arguments, "title"))) fields["title"] = *title;
  // Read with text_value and not name_value, so spaces and line breaks survive and an empty string
  // empties the notes.
  if (auto notes = BRINDO_TRY(text_value(arguments, "notes"))) fields["notes"] = *notes;
  BRINDO_TRY(put_clearable(fields, arguments, "due", "due"));
  BRINDO_TRY(put_clearable(fields, arguments, "start", "defer_until"));
  BRINDO_TRY(put_clearable(fields, arguments, "reminder", "reminder_at"));
  BRINDO_TRY(put_clearable(fields, arguments, "waiting_for", "waiting_for"));
  if (auto starred = BRINDO_TRY(flag_value(arguments, "starred"))) fields["important"] = *starred;
  if (auto urgent = BRINDO_TRY(flag_value(arguments, "urgent"))) fields["urgent"] = *urgent;
  if (auto next = BRINDO_TRY(flag_value(arguments, "next_action"))) {
    fields["later"] = *next ? 0 : 1;
  }
  if (auto on_today = BRINDO_TRY(flag_value(arguments, "today"))) {
    fields["my_day"] = *on_today ? Json(std::string(today)) : Json(nullptr);
  }
  if (auto project = BRINDO_TRY(name_value(arguments, "project"))) {
    fields["project_id"] = BRINDO_TRY(resolve_by_name_or_id(store, today, "project", *project));
  }
  if (auto area = BRINDO_TRY(name_value(arguments, "area"))) {
    fields["area_id"] = BRINDO_TRY(resolve_by_name_or_id(store, today, "area", *area));
  }
  return fields;
}

Result<std::optional<RepeatChange>> parse_repeat_words(const Json& arguments,
                                                       const Json* due_change,
                                                       const std::optional<std::string>& stored_due,
                                                       std::string_view today) {
  // Only a missing key means "leave the repeat alone". Null and blank text go on, since they stop
  // the repeat.
  const Json* repeat = find_arg(arguments, "repeat");
  if (repeat == nullptr) return std::optional<RepeatChange>();

  std::optional<std::string> base_text;
  if (due_change != nullptr && due_change->is_string()) {
    base_text = due_change->get<std::string>();
  } else {
    base_text = stored_due;
  }
  std::optional<CivilDate> base;
  if (base_text) {
    // Ten characters are enough for the date, so "2025-03-14T09:00" counts from 2025-03-14. Text
    // that does not parse is no error; it leaves `base` empty and today is used.
    if (auto date = parse_date(take_code_points(*base_text, 10))) base = *date;
  }
  bool from_today = !base;
  if (from_today) base = BRINDO_TRY(parse_date(today));

  Recurrence rule;
  // An empty `rule` means stop, unlike the empty optional above, which means no change.
  if (repeat->is_null()) return std::optional<RepeatChange>(RepeatChange{});
  if (repeat->is_string()) {
    const std::string& words = repeat->get_ref<const std::string&>();
    std::string_view trimmed = trim_white_space(words);
    if (trimmed.empty() || means_never(trimmed)) {
      return std::optional<RepeatChange>(RepeatChange{});
    }
    rule = BRINDO_TRY(parse_recurrence_text(words, *base));
  } else {
    // A value that is neither null nor text is tried as a rule object.
    Result<Recurrence> read = recurrence_from_json_value(*repeat);
    if (!read) {
      return fail(
          Error::wrap("repeat: give it in words, e.g. \"weekly on mon\"", std::move(read).error()));
    }
    rule = std::move(*read);
    bool absolute = rule.kind == Kind::AbsoluteMonthly || rule.kind == Kind::AbsoluteYearly;
    bool yearly = rule.kind == Kind::AbsoluteYearly || rule.kind == Kind::RelativeYearly;
    // A rule object may leave out its day or month, seen here as 0, and takes them from the base
    // date. With base 2025-03-14, a yearly rule on a fixed day gets day 14 and month 3; a relative
    // yearly rule gets the month alone.
    if (absolute && rule.day_of_month == 0) rule.day_of_month = base->day;
    if (yearly && rule.month == 0) rule.month = base->month;
  }

  RepeatChange change{write_recurrence_json(rule), std::nullopt};
  // When the rule counts from a due date, that date stands and `due` stays empty. Counting from
  // today, the task still needs a first date that fits the rule, and today itself may not.
  if (from_today) change.due = format_date(first_occurrence_from(rule, *base));
  return std::optional<RepeatChange>(std::move(change));
}

Json recurrence_value(const RepeatChange& change) {
  if (change.rule.empty()) return nullptr;
  return change.rule;
}

}  // namespace brindo
