/*
 * Applies a map of field edits to one task and then adjusts the fields that depend on them.
 * Control runs in a fixed order: the values are checked, the transaction opens, the label and the
 * old values are read, the given fields are written, and the follow-on rules run last. Those rules
 * need values saved before the writes, so the reads must not move below them. The edit and its
 * consequences share one transaction and commit together.
 */
#include "core/model/update_task.h"
#include "core/model/task_list.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/model/day_text.h"
#include "core/model/task_row.h"
#include "core/model/task_rules.h"
#include "core/model/undo_label.h"
#include "core/recur/recurrence.h"
#include "core/store/txn.h"
#include "core/time/local_zone.h"

namespace brindo {

namespace {

using OptionalText = std::optional<std::string>;

// The editable fields in key order; `assignee` has a check of its own.
struct EditableField {
  std::string_view name;
  // Empty makes check_changes skip the generic type check; for assignee, is_assignee takes its
  // place.
  std::optional<FieldValueType> type;
};
constexpr std::array<EditableField, 16> kTaskFields = {{
    {"area_id", FieldValueType::TextOrNull},
    {"assignee", std::nullopt},
    {"defer_until", FieldValueType::TextOrNull},
    {"due", FieldValueType::TextOrNull},
    {"important", FieldValueType::Flag},
    {"later", FieldValueType::Flag},
    {"list", FieldValueType::Text},
    {"my_day", FieldValueType::TextOrNull},
    {"notes", FieldValueType::Text},
    {"project_id", FieldValueType::TextOrNull},
    {"recurrence", FieldValueType::TextOrNull},
    {"reminder_at", FieldValueType::TextOrNull},
    {"sort", FieldValueType::Number},
    {"title", FieldValueType::Text},
    {"urgent", FieldValueType::Flag},
    {"waiting_for", FieldValueType::TextOrNull},
}};

const EditableField* editable_field(std::string_view key) {
  for (const auto& field : kTaskFields)
    if (field.name == key) return &field;
  return nullptr;
}

bool is_list_key(std::string_view list) { return parse_task_list(list).has_value(); }

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Empty text passes, since the loop finds no bad digit, and update_task then writes it as null.
// Sixteen digits pass and seventeen fail.
bool is_assignee(const Json& value) {
  if (value.is_null()) return true;
  if (!value.is_string()) return false;
  const auto& text = value.get_ref<const std::string&>();
  if (text.size() > 16) return false;
  for (char c : text)
    if (!is_hex_digit(c)) return false;
  return true;
}

// True or the whole number 1.
bool json_is_true(const Json& v) {
  if (v.is_boolean()) return v.get<bool>();
  return v.is_number_integer() && v == 1;
}
// True or a whole number other than 0.
bool json_is_on(const Json& v) {
  if (v.is_boolean()) return v.get<bool>();
  return v.is_number_integer() && v != 0;
}
// False or the whole number 0.
bool json_is_off(const Json& v) {
  if (v.is_boolean()) return !v.get<bool>();
  return v.is_number_integer() && v == 0;
}

bool is_empty_text(const Json& v) {
  return v.is_string() && v.get_ref<const std::string&>().empty();
}
bool is_filled_text(const Json& v) { return v.is_string() && !is_empty_text(v); }

// A null pointer means the edit leaves the field alone, while a pointer to a JSON null means it
// clears the field; callers have to keep the two apart. The pointer looks into the map and lives
// no longer than it.
const Json* change_of(const FieldChanges& changes, std::string_view key) {
  const auto it = changes.find(std::string(key));
  return it == changes.end() ? nullptr : &it->second;
}

// The first loop covers all keys before the second looks at a value, so an unknown key is reported
// ahead of a wrong type, and the second loop may dereference its lookup.
Status check_changes(const FieldChanges& changes) {
  for (const auto& [key, value] : changes)
    if (!editable_field(key)) return fail("task field " + key + " is not editable");
  for (const auto& [key, value] : changes)
    if (const auto type = editable_field(key)->type)
      BRINDO_TRY(check_field_value("task", key, *type, value));
  if (const Json* list = change_of(changes, "list"); list && list->is_string()) {
    const auto& text = list->get_ref<const std::string&>();
    if (!is_list_key(text)) return fail("unknown list " + text);
  }
  if (const Json* rule = change_of(changes, "recurrence"); rule && is_filled_text(*rule))
    BRINDO_TRY(parse_recurrence_json(rule->get_ref<const std::string&>()));
  if (const Json* assignee = change_of(changes, "assignee"); assignee && !is_assignee(*assignee))
    return fail("bad assignee");
  return {};
}

// The words around the title when `key` is the one field changed: (before, after).
Result<std::pair<std::string, std::string>> single_change_words(Store& store,
                                                                std::string_view task_id,
                                                                const std::string& key,
                                                                const Json& value) {
  using Words = std::pair<std::string, std::string>;
  if (key == "title") return Words{"Rename", ""};
  if (key == "notes") return Words{"Edit notes of", ""};
  if (key == "list") {
    if (!value.is_string()) return Words{"Edit", ""};
    return Words{"Move", "to " + std::string(list_display_name(value.get<std::string>()))};
  }
  if (key == "due") return Words{"Change due date of", ""};
  if (key == "defer_until") return Words{"Schedule", ""};
  if (key == "my_day") {
    if (value.is_null() || is_empty_text(value)) return Words{"Remove", "from Today"};
    return Words{"Add", "to Today"};
  }
  if (key == "later") return Words{json_is_true(value) ? "Later:" : "Next action:", ""};
  if (key == "urgent") return Words{"Mark", json_is_on(value) ? "urgent" : "not urgent"};
  if (key == "important") return Words{json_is_on(value) ? "Star" : "Unstar", ""};
  if (key == "area_id") return Words{"Change area of", ""};
  if (key == "project_id") return Words{"Change project of", ""};
  if (key == "recurrence") return Words{"Change repeat of", ""};
  if (key == "waiting_for") return Words{"Edit waiting-for of", ""};
  if (key == "assignee") {
    if (value.is_null() || is_empty_text(value)) return Words{"Give", "to anyone"};
    // Member ids are matched as project id, colon, assignee: a task in project p1 given to a3
    // looks for p1:a3. The project is the one stored before this edit's writes. Without a project
    // the joined id is NULL, which matches no member, and the label falls back to someone.
    const auto name = BRINDO_TRY(store.conn.query_optional_value<std::string>(
        "SELECT m.name FROM members m JOIN tasks t ON m.id = t.project_id || ':' || ?2 "
        "WHERE t.id = ?1",
        {task_id, value.get_ref<const std::string&>()}));
    return Words{"Give", name ? "to " + *name : "to someone"};
  }
  return Words{"Edit", ""};  // sort, reminder_at
}

Result<std::string> edit_label(Store& store, std::string_view task_id, const FieldChanges& changes,
                               std::string_view title) {
  if (changes.size() != 1) return quoted_label("Edit", title);
  const auto& [key, value] = *changes.begin();
  const auto [before, after] = BRINDO_TRY(single_change_words(store, task_id, key, value));
  std::string label = quoted_label(before, title);
  if (!after.empty()) label += " " + after;
  return label;
}

// Project mates shown as the project's next action only because nothing comes before them.
Result<std::vector<std::string>> mates_shown_first(Connection& conn, std::string_view task_id) {
  // For a task without a project the subquery gives NULL, and a comparison with NULL selects
  // nothing, so such a task has no mates.
  const std::string sql =
      "SELECT t.id FROM tasks t WHERE t.project_id = (SELECT project_id FROM tasks WHERE id = "
      "?1) AND t.id <> ?1 AND t.deleted = 0 AND t.status = 'open' AND t.list IN ('next', "
      "'inbox') AND t.due IS NULL AND (t.defer_until IS NULL OR t.defer_until <= date('now', "
      "'localtime')) AND t.later = 1 AND " +
      std::string(kUpRule);
  return conn.query_column<std::string>(sql, {task_id});
}

// Moves the old reminder by as many days as the due date moved.
Status reminder_follows_due(Txn& txn, std::string_view task_id, const std::string& new_due,
                            const std::string& old_due, const std::string& old_reminder) {
  const auto n = parse_day(new_due);
  const auto o = parse_day(old_due);
  if (!n || !o || *n == *o) return {};
  // The difference is signed: a due date going from the 10th to the 13th gives 3 and pushes the
  // reminder three days on, while the way back gives -3.
  const auto moved =
      BRINDO_TRY(shift_day_text(old_reminder, days_since_epoch(*n) - days_since_epoch(*o)));
  if (!moved) return {};
  return set_field(txn, EntityKind::Task, task_id, "reminder_at", *moved);
}

// Puts the new due date's day (and month) into an absolute monthly (yearly) rule.
Status repeat_day_follows_due(Txn& txn, std::string_view task_id, const std::string& new_due) {
  const OptionalText stored = BRINDO_TRY(read_task_recurrence(txn.store().conn, task_id));
  if (!stored) return {};
  const auto due = parse_date(new_due);
  auto rule = parse_json(*stored);
  // A stored rule that does not read as an object is left untouched instead of failing the edit.
  if (!due || !rule || !rule->is_object()) return {};
  const auto kind = rule->find("kind");
  if (kind == rule->end() || !kind->is_string()) return {};
  const bool yearly = *kind == "absoluteYearly";
  if (!yearly && *kind != "absoluteMonthly") return {};
  // The change is made on a copy so that the comparison below can skip a write that alters
  // nothing. Moving the due date from 15 March to 15 April leaves a monthly rule for day 15 alone,
  // but turns the month of a yearly rule from 3 to 4.
  Json moved = *rule;
  moved["dayOfMonth"] = due->day;
  if (yearly) moved["month"] = due->month;
  if (json_equal(moved, *rule)) return {};
  return set_field(txn, EntityKind::Task, task_id, "recurrence", json_compact(moved));
}

// Steps 12 to 21 of the edit: the follow-on rules, inside the open transaction.
struct Before {
  // Read before the first write; read later, these fields could already show the edited values.
  OptionalText project_id;
  OptionalText due;
  OptionalText reminder_at;
  std::vector<std::string> mates;
};

// Project and area are settled first, and only then are list and project read back, because the
// Inbox tests must see the settled project. That copy is not refreshed, so the later test for a
// new rule still sees the list from before any move to Next made here.
Status apply_follow_on(Txn& txn, std::string_view task_id, const FieldChanges& changes,
                       const Before& before) {
  Connection& conn = txn.store().conn;
  const Json* later = change_of(changes, "later");
  const Json* due = change_of(changes, "due");
  const Json* list = change_of(changes, "list");
  const Json* rule = change_of(changes, "recurrence");
  // Presence alone counts, even with a null value: an edit that clears the reminder gets neither a
  // shifted nor a default one.
  const bool reminder_given = change_of(changes, "reminder_at") != nullptr;

  for (const auto& mate : before.mates)
    BRINDO_TRY(set_field(txn, EntityKind::Task, mate, "later", 0));
  BRINDO_TRY(task_project_and_area(txn, task_id, before.project_id,
                                   change_of(changes, "area_id") != nullptr,
                                   change_of(changes, "project_id") != nullptr));
  if (later && json_is_true(*later)) BRINDO_TRY(bring_up_next_action(txn, task_id));

  if (due && due->is_string() && !reminder_given && before.due && before.reminder_at)
    BRINDO_TRY(reminder_follows_due(txn, task_id, due->get<std::string>(), *before.due,
                                    *before.reminder_at));

  const TaskListAndProject now = BRINDO_TRY(read_task_list_and_project(conn, task_id));
  if (now.list.is(TaskList::Inbox) && now.project_id) {
    // An Inbox task with a project is resolved by what the edit named: a given project moves the
    // task to Next, while moving a filed task to the Inbox without naming a project takes the
    // project away.
    if (change_of(changes, "project_id"))
      BRINDO_TRY(set_task_list(txn, task_id, TaskList::Next));
    else
      BRINDO_TRY(set_field(txn, EntityKind::Task, task_id, "project_id", nullptr));
  }
  const bool into_reminders =
      list && list->is_string() && parse_task_list(list->get<std::string>()) == TaskList::Reminders;
  if (into_reminders && !reminder_given) BRINDO_TRY(task_reminder_and_due(txn, task_id));
  const bool new_rule = rule && is_filled_text(*rule);
  if (new_rule && now.list.is(TaskList::Inbox) && !list)
    BRINDO_TRY(set_task_list(txn, task_id, TaskList::Next));

  // A rule given in the same edit is stored as written and is not adapted to the new date.
  if (due && is_filled_text(*due) && !rule)
    BRINDO_TRY(repeat_day_follows_due(txn, task_id, due->get<std::string>()));
  // Clearing the date drops the stored rule, unless the same edit brings a new one; then that rule
  // stays and the step below fills in today.
  if (due && (due->is_null() || is_empty_text(*due)) && !new_rule) {
    const OptionalText stored = BRINDO_TRY(read_task_recurrence(conn, task_id));
    if (stored && !stored->empty())
      BRINDO_TRY(set_field(txn, EntityKind::Task, task_id, "recurrence", nullptr));
  }
  // The due date is read from the database and not from the changes, since the row may already
  // have one or a step above may have set it.
  if (new_rule && !BRINDO_TRY(read_task_due(conn, task_id)))
    BRINDO_TRY(set_field(txn, EntityKind::Task, task_id, "due",
                         local_today_text(*txn.store().wall_clock)));
  return {};
}

}  // namespace

Status update_task(Store& store, std::string_view task_id, const FieldChanges& changes) {
  BRINDO_TRY(check_changes(changes));
  auto txn = BRINDO_TRY(begin_txn(store, "", TxnKind::Do));
  const std::string title = BRINDO_TRY(read_text_field(store, EntityKind::Task, task_id, "title"));
  const std::string label = BRINDO_TRY(edit_label(store, task_id, changes, title));

  Before before;
  before.project_id = BRINDO_TRY(store.conn.query_value<OptionalText>(
      "SELECT project_id FROM tasks WHERE id = ?1", {task_id}));
  std::tie(before.due, before.reminder_at) = BRINDO_TRY(store.conn.query_row(
      "SELECT due, reminder_at FROM tasks WHERE id = ?1", {task_id},
      [](const Statement& s) -> Result<std::pair<OptionalText, OptionalText>> {
        return std::pair(BRINDO_TRY(s.get<OptionalText>(0)), BRINDO_TRY(s.get<OptionalText>(1)));
      }));
  // The query finds the project through the task's own row, so it has to run before the writes:
  // after an edit that also changes project_id it would look for mates in the new project.
  if (const Json* later = change_of(changes, "later"); later && json_is_off(*later))
    before.mates = BRINDO_TRY(mates_shown_first(store.conn, task_id));

  txn.relabel(label);
  for (const auto& [key, value] : changes) {
    const bool keeps_empty = key == "title" || key == "notes";
    // Empty text and null both clear a field and leave the same stored value, while an empty title
    // or note stays text.
    const Json written = !keeps_empty && is_empty_text(value) ? Json(nullptr) : value;
    BRINDO_TRY(set_field(txn, EntityKind::Task, task_id, key, written));
  }
  // Runs after the writes because its steps read the edited row back, and before the commit so
  // that one transaction holds both.
  BRINDO_TRY(apply_follow_on(txn, task_id, changes, before));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return {};
}

}  // namespace brindo
