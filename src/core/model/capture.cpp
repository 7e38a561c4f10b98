/*
 * Turns a title, a placement and extra fields into a stored task. create_task, capture and
 * capture_as share create_task_as, which works in a fixed order: check the fields, fill in
 * reminder and repeat defaults, choose the list, and only then open a transaction, insert the task
 * and its context tag, and commit. The defaults go into a copy of the extra fields that the later
 * steps read, so the order of the steps decides the outcome. capture_as first looks up the id it
 * was given, so that a repeated call writes nothing.
 */
#include "core/model/capture.h"

#include <algorithm>
#include <array>

#include "core/base/text.h"
#include "core/base/uuid.h"
#include "core/model/context_tags.h"
#include "core/model/field_changes.h"
#include "core/model/new_sort.h"
#include "core/model/task_list.h"
#include "core/model/undo_label.h"
#include "core/recur/recurrence.h"
#include "core/store/entity.h"
#include "core/store/txn.h"
#include "core/time/local_zone.h"

namespace brindo {
namespace {

struct ExtraField {
  std::string_view name;
  FieldValueType type;
};

constexpr std::array<ExtraField, 10> kExtraFields = {{
    {"assignee", FieldValueType::Text},
    {"defer_until", FieldValueType::Text},
    {"due", FieldValueType::Text},
    {"important", FieldValueType::Flag},
    {"later", FieldValueType::Flag},
    {"notes", FieldValueType::Text},
    {"recurrence", FieldValueType::Text},
    {"reminder_at", FieldValueType::Text},
    {"urgent", FieldValueType::Flag},
    {"waiting_for", FieldValueType::Text},
}};

const ExtraField* find_extra_field(std::string_view name) {
  for (const auto& f : kExtraFields)
    if (f.name == name) return &f;
  return nullptr;
}

Status check_extra_fields(const TaskFields& extra) {
  // Names are checked in a pass of their own, so an unknown key is reported even when an earlier
  // key holds a value of the wrong type.
  for (const auto& [key, value] : extra)
    if (!find_extra_field(key)) return fail("task field " + key + " cannot be set when adding");
  for (const auto& [key, value] : extra) {
    // Null passes whatever the field's type; create_task_as leaves it out of the row.
    if (value.is_null()) continue;
    BRINDO_TRY(check_field_value("task", key, find_extra_field(key)->type, value));
  }
  return {};
}

// The text of a field, or nullopt when it is absent or not text.
std::optional<std::string> text_field(const TaskFields& fields, const std::string& key) {
  const auto it = fields.find(key);
  if (it == fields.end() || !it->second.is_string()) return std::nullopt;
  return it->second.get<std::string>();
}

// Absent, null and empty all count as no due day; a text of blanks does not.
bool has_no_due(const TaskFields& fields) {
  const auto due = text_field(fields, "due");
  return !due || due->empty();
}

void add_reminder_defaults(const WallClock& clock, TaskFields& fields) {
  // Tests for the key, not the value: a null recurrence stays null and keeps the default rule
  // away.
  if (!fields.contains("recurrence")) fields["recurrence"] = std::string(default_recurrence_json());
  const auto reminder = text_field(fields, "reminder_at");
  // A reminder time already given also leaves due alone; for a repeating task create_task_as fills
  // that in later.
  if (reminder && !trim_white_space(*reminder).empty()) return;
  const auto due = text_field(fields, "due");
  const std::string at =
      default_reminder_at(clock, due ? std::optional<std::string_view>(*due) : std::nullopt);
  // The day part of the reminder: 2024-05-01T11:00 gives 2024-05-01.
  if (has_no_due(fields)) fields["due"] = at.substr(0, 10);
  fields["reminder_at"] = at;
}

// The list the new task goes on, by name: a name given that is not the Inbox's is kept as it is
// (and refused by create_task when it names no list).
std::string choose_list(const Placement& placement, bool repeats) {
  const auto given = placement.list ? parse_task_list(*placement.list) : std::nullopt;
  // An unknown name parses to nullopt, which also differs from Inbox, so it is returned here
  // unchanged.
  if (placement.list && given != TaskList::Inbox) return *placement.list;
  const bool placed =
      placement.project_id || placement.area_id || placement.context_id || placement.my_day;
  // A named Inbox holds against a project or Today but not against a repeat: Inbox with a project
  // stays in the Inbox, Inbox with a rule goes to Next.
  const bool clarified = repeats || (!placement.list && placed);
  return std::string(task_list_name(clarified ? TaskList::Next : TaskList::Inbox));
}

// create_task, under `id` when one is given.
Result<std::string> create_task_as(Store& store, const Placement& placement, std::string_view title,
                                   const TaskFields& extra, std::optional<std::string_view> id) {
  BRINDO_TRY(check_extra_fields(extra));
  const std::string trimmed(trim_white_space(title));
  if (trimmed.empty()) return fail("empty title");

  TaskFields fields = extra;
  // Has to come before the rule is read: the default rule added here makes the task repeat below.
  if (placement.list && parse_task_list(*placement.list) == TaskList::Reminders)
    add_reminder_defaults(*store.wall_clock, fields);

  const auto rule = text_field(fields, "recurrence");
  const bool repeats = rule && !rule->empty();
  if (repeats) {
    BRINDO_TRY(parse_recurrence_json(*rule));
    if (has_no_due(fields)) fields["due"] = local_today_text(*store.wall_clock);
  }

  const std::string list = choose_list(placement, repeats);
  if (!parse_task_list(list)) return fail("unknown list " + list);

  FieldValues row = {{"title", trimmed}, {"list", list}, {"sort", new_item_sort(store)}};
  if (placement.project_id) row.emplace_back("project_id", *placement.project_id);
  if (placement.area_id) row.emplace_back("area_id", *placement.area_id);
  if (placement.my_day) row.emplace_back("my_day", *placement.my_day);
  for (const auto& [key, value] : fields)
    if (!value.is_null()) row.emplace_back(key, value);

  auto txn = BRINDO_TRY(begin_txn(store, quoted_label("Add", trimmed), TxnKind::Do));
  std::string task_id = id ? std::string(*id) : new_uuid();
  BRINDO_TRY(insert_row_with_id(txn, EntityKind::Task, task_id, row));
  // set_context opens a transaction of its own, so the tag is written directly to share the task's
  // commit.
  if (placement.context_id) {
    BRINDO_TRY(insert_row_with_id(txn, EntityKind::TaskContext,
                                  task_context_id(task_id, *placement.context_id),
                                  {{"task_id", task_id}, {"context_id", *placement.context_id}}));
  }
  BRINDO_TRY(commit_txn(std::move(txn)));
  return task_id;
}

// Every kind's ids are UUIDs from one space: an id a row of another kind holds already would
// give a task that every reference to that row could mistake for it.
Status check_id_is_free(Store& store, std::string_view id) {
  for (const EntityKind kind : kAllEntityKinds) {
    // Tasks were looked up by capture_as before this call.
    if (kind == EntityKind::Task) continue;
    const std::string sql = "SELECT 1 FROM " + std::string(entity_table(kind)) + " WHERE id = ?1";
    if (BRINDO_TRY(store.conn.query_optional_value<std::int64_t>(sql, {id})))
      return fail("id " + std::string(id) + " names an existing " + std::string(entity_name(kind)));
  }
  return {};
}

}  // namespace

Result<std::string> create_task(Store& store, const Placement& placement, std::string_view title,
                                const TaskFields& extra) {
  return create_task_as(store, placement, title, extra, std::nullopt);
}

Result<std::string> capture(Store& store, std::string_view title, const Placement& placement) {
  return create_task(store, placement, title, {});
}

Result<std::string> capture_as(Store& store, std::string_view id, std::string_view title,
                               const Placement& placement) {
  // Comes before every other check, so a repeated call gets its id back even when its title or
  // placement would be refused.
  const auto stored = BRINDO_TRY(
      store.conn.query_optional_value<std::int64_t>("SELECT 1 FROM tasks WHERE id = ?1", {id}));
  if (stored) return std::string(id);
  BRINDO_TRY(check_id_is_free(store, id));
  return create_task_as(store, placement, title, {}, id);
}

std::string default_reminder_at(const WallClock& clock, std::optional<std::string_view> due) {
  const CivilDate today = local_today(clock);
  if (due) {
    const auto day = parse_date(due->substr(0, 10));
    // Only a day strictly after today counts: with today 2024-05-01, due 2024-05-02 gives
    // 2024-05-02T09:00, while due 2024-05-01 falls through to the next full hour.
    if (day && *day > today) return format_date(*day) + "T09:00";
  }
  const std::int64_t in_an_hour = clock.now_ms() + 3'600'000;
  auto at = utc_ms_to_local(in_an_hour);
  // When the instant has no local time, its UTC fields stand in.
  if (!at) at = utc_fields_from_ms(in_an_hour);
  if (!at) return format_date(today) + "T00:00";  // a clock outside years 1..9999
  at->minute = 0;
  at->second = 0;
  return format_reminder_time(*at);
}

}  // namespace brindo
