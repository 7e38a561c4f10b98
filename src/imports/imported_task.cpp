/*
 * Maps one record to store rows in two ways, as a task or as a project. Small readers turn a
 * missing or mistyped key into an empty result, and the import functions then leave most such
 * fields out of the row. The parent row is inserted first because the context link, the steps and
 * the next actions need its id. A failed insert returns at once and leaves the earlier rows and
 * report counts in place, which is why the caller has to drop the transaction.
 */
#include "imports/imported_task.h"

#include "core/model/context_tags.h"
#include "imports/task_record.h"

namespace brindo {
namespace {

// Gives null both for a missing key and for a value that is not an object, so callers can go down
// a level without testing types. The pointer refers into the record and lasts no longer than it.
const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Accepts a null pointer, so a lookup can be passed straight in. The text "true" or the number 1
// counts as false.
bool is_true(const Json* value) { return value && value->is_boolean() && value->get<bool>(); }

std::optional<std::string> notes_of(const Json& record) {
  const Json* body = member(record, "body");
  if (!body) return std::nullopt;
  std::string notes = trimmed_member(*body, "content");
  // Notes of nothing but white space count as absent, so no "notes" field is written.
  if (notes.empty()) return std::nullopt;
  return notes;
}

std::optional<std::string> due_of(const Json& record) {
  const Json* due = member(record, "dueDateTime");
  return due ? mstodo_due_date(*due) : std::nullopt;
}

std::optional<std::string> created_of(const Json& record) {
  const std::string* created = string_member(record, "createdDateTime");
  if (!created || created->empty()) return std::nullopt;
  // The text is passed on as it stands, without a check that it is a date.
  return *created;
}

// The reminder time when the reminder is on.
std::optional<std::string> reminder_of(const Json& record) {
  if (!is_true(member(record, "isReminderOn"))) return std::nullopt;
  const Json* at = member(record, "reminderDateTime");
  return at ? mstodo_date_time(*at) : std::nullopt;
}

bool is_ticked(const Json& item) { return is_true(member(item, "isChecked")); }

// "checkedDateTime" of a ticked item, unchanged; null otherwise.
Json checked_time(const Json& item) {
  if (!is_ticked(item)) return nullptr;
  const std::string* at = string_member(item, "checkedDateTime");
  return at ? Json(*at) : Json(nullptr);
}

void count_task(ImportReport& report, bool done) {
  // The conditional yields the report's own counter, not a copy, so the increment lands in the
  // report.
  ++(done ? report.tasks_done : report.tasks_open);
}

}  // namespace

Result<std::string> import_task(Txn& txn, const Json& record, const ImportTarget& target,
                                double sort, const std::optional<Recurrence>& recurrence,
                                ImportReport& report) {
  const bool done = is_completed_record(record);
  const std::string* importance = string_member(record, "importance");
  FieldValues fields = {
      {"title", trimmed_member(record, "title")},
      {"list", target.list},
      {"sort", sort},
      {"status", done ? "done" : "open"},
      {"important", importance && *importance == "high"},
  };
  if (auto notes = notes_of(record)) fields.emplace_back("notes", *notes);
  if (target.area_id) fields.emplace_back("area_id", *target.area_id);
  if (target.project_id) fields.emplace_back("project_id", *target.project_id);
  if (auto due = due_of(record)) fields.emplace_back("due", *due);
  if (auto reminder = reminder_of(record)) fields.emplace_back("reminder_at", *reminder);
  if (recurrence) fields.emplace_back("recurrence", write_recurrence_json(*recurrence));
  // Written for each done task, even when the record gives no completion time; an open task has no
  // such field.
  if (done) fields.emplace_back("completed_at", optional_json(completed_date_time(record)));
  if (auto created = created_of(record)) fields.emplace_back("created_at", *created);

  std::string id = BRINDO_TRY(insert_row(txn, EntityKind::Task, fields));
  count_task(report, done);

  if (target.context_id) {
    BRINDO_TRY(insert_row_with_id(txn, EntityKind::TaskContext,
                                  task_context_id(id, *target.context_id),
                                  {{"task_id", id}, {"context_id", *target.context_id}}));
  }
  const Json* items = member(record, "checklistItems");
  const std::vector<Json> steps = value_as_list(items ? *items : Json());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Json& item = steps[i];
    // An item with a blank name still makes a step, so the sort value matches the item's place in
    // the checklist.
    BRINDO_TRY(insert_row(txn, EntityKind::Step,
                          {{"task_id", id},
                           {"title", trimmed_member(item, "displayName")},
                           {"done", is_ticked(item)},
                           {"done_at", checked_time(item)},
                           {"sort", static_cast<double>(i)}}));
  }
  return id;
}

Result<std::string> import_task_as_project(Txn& txn, const Json& record, double sort,
                                           ImportReport& report) {
  const bool done = is_completed_record(record);
  // A project that is not done is "active", where a task is "open". The recurrence of the record
  // is not read here.
  FieldValues fields = {
      {"title", trimmed_member(record, "title")},
      {"status", done ? "done" : "active"},
      {"sort", sort},
  };
  if (auto notes = notes_of(record)) fields.emplace_back("notes", *notes);
  if (auto due = due_of(record)) fields.emplace_back("due", *due);
  if (done) fields.emplace_back("completed_at", optional_json(completed_date_time(record)));
  if (auto created = created_of(record)) fields.emplace_back("created_at", *created);

  std::string project_id = BRINDO_TRY(insert_row(txn, EntityKind::Project, fields));
  ++report.projects;

  const Json* items = member(record, "checklistItems");
  const std::vector<Json> actions = value_as_list(items ? *items : Json());
  for (std::size_t i = 0; i < actions.size(); ++i) {
    const Json& item = actions[i];
    const bool ticked = is_ticked(item);
    // Here "completed_at" is passed for open items too, as null, because checked_time gives a time
    // only for a ticked item.
    BRINDO_TRY(insert_row(txn, EntityKind::Task,
                          {{"title", trimmed_member(item, "displayName")},
                           {"list", "next"},
                           {"project_id", project_id},
                           {"status", ticked ? "done" : "open"},
                           {"completed_at", checked_time(item)},
                           {"sort", static_cast<double>(i)}}));
    // The record itself counts as a project and only its items as tasks: three items with one
    // ticked add 1 to projects, 2 to tasks_open and 1 to tasks_done.
    count_task(report, ticked);
  }
  return project_id;
}

}  // namespace brindo
