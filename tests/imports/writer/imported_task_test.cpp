/*
 * Checks how a single record becomes rows, calling import_task and import_task_as_project directly
 * instead of running a whole import. Each write goes through the fixture's written, which commits
 * it in a transaction of its own and returns the change rows it left. One test compares those
 * rows, and with them the order of the fields; the others ignore them and read the tables. The
 * report belongs to the fixture, so its counts add up over the writes of one test and start afresh
 * in the next.
 */
#include "imports/imported_task.h"

#include <gtest/gtest.h>

#include "imports/import_test_store.h"
#include "support/change_log.h"

namespace brindo {
namespace {

using testing::ImportStoreTest;
using testing::ok;
using testing::record;
using testing::Texts;

// Area, project and context stay unset, so tests that need them fill them in afterwards.
ImportTarget in_list(std::string list) {
  ImportTarget target;
  target.list = std::move(list);
  return target;
}

class ImportedTaskTest : public ImportStoreTest {
 protected:
  // Runs `write` in a transaction and gives the change rows it left, "entity field new".
  template <class F>
  Texts written(F write) {
    // Read before the transaction starts, so the query below picks out exactly the changes made
    // after this point.
    const auto before = testing::last_change_seq(db());
    auto txn = begin_txn(db(), "test", TxnKind::Do).value();
    write(txn);
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and this
    // function has to return one.
    EXPECT_TRUE(commit_txn(std::move(txn)));
    // New values are JSON text: strings appear in quotes and numbers bare, as in the expected rows
    // below.
    return texts("SELECT entity || ' ' || field || ' ' || new FROM changes WHERE seq > " +
                 std::to_string(before) + " ORDER BY seq");
  }
  ImportReport report;
};

TEST_F(ImportedTaskTest, WritesTheFieldsInTheirOrder) {
  // Title and body carry outer blanks and a line break to show that both are trimmed. The times
  // have seven decimals: a fraction of zeros is dropped on the way in, while the one in
  // createdDateTime is kept.
  const Json task = record(R"({
    "title": "  Call Anna \n", "status": "completed", "importance": "high",
    "body": {"content": "  Buy milk \n", "contentType": "text"},
    "dueDateTime": {"dateTime": "2024-03-10T22:00:00.0000000", "timeZone": "UTC"},
    "isReminderOn": true,
    "reminderDateTime": {"dateTime": "2024-03-10T07:30:00.0000000", "timeZone": "UTC"},
    "completedDateTime": {"dateTime": "2024-03-12T09:00:00.0000000", "timeZone": "UTC"},
    "createdDateTime": "2023-01-15T10:20:30.1234567Z"})");
  // The recurrence is handed over ready-made; the record itself has none, so the stored pattern
  // can only come from this argument.
  Recurrence weekly;
  weekly.kind = Kind::Weekly;
  weekly.interval = 2;
  weekly.days_of_week = {"monday"};
  ImportTarget target = in_list("next");
  target.area_id = "A";
  target.project_id = "P";
  target.context_id = "C";
  std::string id;
  const Texts rows =
      written([&](Txn& txn) { id = ok(import_task(txn, task, target, 3, weekly, report)); });
  // The order of the rows is part of the check. The due value shrinks to a day, while the reminder
  // keeps its time and gets a Z from its UTC mark. The context is not a field of the task but a
  // row of its own, written after it.
  EXPECT_EQ(rows, (Texts{
                      "task title \"Call Anna\"",
                      "task list \"next\"",
                      "task sort 3",
                      "task status \"done\"",
                      "task important 1",
                      "task notes \"Buy milk\"",
                      "task area_id \"A\"",
                      "task project_id \"P\"",
                      "task due \"2024-03-11\"",
                      "task reminder_at \"2024-03-10T07:30:00Z\"",
                      "task recurrence "
                      "\"{\\\"kind\\\":\\\"weekly\\\",\\\"interval\\\":2,\\\"daysOfWeek\\\":["
                      "\\\"monday\\\"]}\"",
                      "task completed_at \"2024-03-12T09:00:00Z\"",
                      "task created_at \"2023-01-15T10:20:30.1234567Z\"",
                      "task deleted 0",
                      "task_context created_at \"2026-03-05T07:08:09Z\"",
                      "task_context task_id \"" + id + "\"",
                      "task_context context_id \"C\"",
                      "task_context deleted 0",
                  }));
  // The link's id is built from both sides, the task's id and the context's, with a colon between
  // them.
  EXPECT_EQ(texts("SELECT id FROM task_contexts"), Texts{id + ":C"});
  EXPECT_EQ(report.tasks_done, 1u);
  EXPECT_EQ(report.tasks_open, 0u);
}

// To Do keeps a due day as the UTC instant of its local midnight; reminder times keep their
// own mark, so they do not depend on the zone.
TEST_F(ImportedTaskTest, DueDaysFollowTheLocalZone) {
  // 11:00 UTC is noon on the 10th in Berlin but midnight at the start of the 11th in Auckland,
  // which is 13 hours ahead on that day. So one record gives two due days.
  const Json task = record(R"({
    "dueDateTime": {"dateTime": "2024-03-10T11:00:00.0000000", "timeZone": "UTC"},
    "isReminderOn": true,
    "reminderDateTime": {"dateTime": "2024-03-10T19:00:00.0000000", "timeZone": "UTC"}})");
  for (const auto& [zone, due] :
       {std::pair{"Europe/Berlin", "2024-03-10"}, std::pair{"Pacific/Auckland", "2024-03-11"}}) {
    // Set inside the loop, so that each import runs under its own zone.
    testing::ScopedEnv tz("TZ", zone);
    std::string id;
    written([&](Txn& txn) { id = ok(import_task(txn, task, in_list("next"), 1, {}, report)); });
    EXPECT_EQ(texts("SELECT due || '|' || reminder_at FROM tasks WHERE id = '" + id + "'"),
              Texts{std::string(due) + "|2024-03-10T19:00:00Z"})
        << zone;
  }
}

TEST_F(ImportedTaskTest, LenientKeysCountAsAbsent) {
  struct Case {
    const char* record;
    const char* column;
    const char* expected;
  };
  // Values are matched strictly: "Completed" with a capital is not completed, and the text "true"
  // is not a true flag. A Windows zone name leaves the reminder time without a mark, an empty
  // creation time falls back to the clock, a completed record without a time stays done with no
  // completion time, and a title that is a number becomes empty. The query has no IFNULL, so
  // "null" is how texts shows a NULL column.
  const Case cases[] = {
      {R"({"status":"Completed"})", "status", "open"},
      {R"({"importance":"High"})", "important", "0"},
      {R"({"body":{"content":" \n "}})", "notes", ""},
      {R"({"isReminderOn":false,"reminderDateTime":{"dateTime":"2024-03-10T07:30:00"}})",
       "reminder_at", "null"},
      {R"({"isReminderOn":"true","reminderDateTime":{"dateTime":"2024-03-10T07:30:00"}})",
       "reminder_at", "null"},
      {R"({"isReminderOn":true,"reminderDateTime":{"dateTime":"2024-03-10T07:30:00","timeZone":"W. Europe Standard Time"}})",
       "reminder_at", "2024-03-10T07:30:00"},
      {R"({"createdDateTime":""})", "created_at", "2026-03-05T07:08:09Z"},
      {R"({"status":"completed"})", "completed_at", "null"},
      {R"({"title":7})", "title", ""},
  };
  for (const auto& c : cases) {
    std::string id;
    written([&](Txn& txn) {
      id = ok(import_task(txn, record(c.record), in_list("inbox"), 1, {}, report));
    });
    EXPECT_EQ(texts(std::string("SELECT ") + c.column + " FROM tasks WHERE id = '" + id + "'"),
              Texts{c.expected})
        << c.record;
  }
}

TEST_F(ImportedTaskTest, ChecklistItemsBecomeSteps) {
  struct Case {
    const char* items;
    Texts steps;  // "title|done|done_at|sort"
  };
  // The check time counts only on a checked item, so "d" loses its own. A missing time gives null,
  // but an empty one stays an empty string, as "c" shows. A lone object is read as a list of one,
  // a bare string gives one step without a title, and null gives none. Sort numbers start at 0.
  const Case cases[] = {
      {R"([{"displayName":" a ","isChecked":true,"checkedDateTime":"2024-01-01T10:00:00Z"},
           {"displayName":"b","isChecked":true},
           {"displayName":"c","isChecked":true,"checkedDateTime":""},
           {"displayName":"d","isChecked":false,"checkedDateTime":"2024-01-01T10:00:00Z"}])",
       {"a|1|2024-01-01T10:00:00Z|0.0", "b|1|null|1.0", "c|1||2.0", "d|0|null|3.0"}},
      {R"({"displayName":"one"})", {"one|0|null|0.0"}},
      {R"("text")", {"|0|null|0.0"}},
      {"null", {}},
  };
  for (const auto& c : cases) {
    std::string id;
    Json task = Json::object();
    // record parses any JSON value here, not just objects, which lets the cases put a string or
    // null where a list belongs.
    task["checklistItems"] = record(c.items);
    written([&](Txn& txn) { id = ok(import_task(txn, task, in_list("next"), 1, {}, report)); });
    EXPECT_EQ(texts("SELECT title || '|' || done || '|' || IFNULL(done_at, 'null') || '|' || "
                    "printf('%.1f', sort) FROM steps WHERE task_id = '" +
                    id + "' ORDER BY sort"),
              c.steps)
        << c.items;
  }
}

TEST_F(ImportedTaskTest, ARecordAsAProjectTurnsItsItemsIntoNextActions) {
  const Json task = record(R"({
    "title": " Move house ", "importance": "high", "isReminderOn": true,
    "reminderDateTime": {"dateTime": "2024-03-10T07:30:00"},
    "body": {"content": "boxes"},
    "dueDateTime": {"dateTime": "2024-05-01T00:00:00"},
    "checklistItems": [{"displayName": "Pack", "isChecked": true, "checkedDateTime": "2024-04-01T08:00:00Z"},
                       {"displayName": "Sign lease"}]})");
  std::string id;
  // The 4 is the sort number given to the project; its items are numbered from 0 on their own.
  written([&](Txn& txn) { id = ok(import_task_as_project(txn, task, 4, report)); });
  EXPECT_EQ(texts("SELECT title || '|' || status || '|' || sort || '|' || notes || '|' || due || "
                  "'|' || IFNULL(area_id, 'none') FROM projects"),
            Texts{"Move house|active|4.0|boxes|2024-05-01|none"});
  // A checked item arrives as a done task with its check time as the completion time, and an
  // unchecked one as open. Both go to next.
  EXPECT_EQ(texts("SELECT title || '|' || list || '|' || status || '|' || "
                  "IFNULL(completed_at, 'null') || '|' || sort FROM tasks WHERE project_id = '" +
                  id + "' ORDER BY sort"),
            (Texts{"Pack|next|done|2024-04-01T08:00:00Z|0.0", "Sign lease|next|open|null|1.0"}));
  // The record itself counts only as a project; the two task counts come from its items.
  EXPECT_EQ(report.projects, 1u);
  EXPECT_EQ(report.tasks_done, 1u);
  EXPECT_EQ(report.tasks_open, 1u);
}

}  // namespace
}  // namespace brindo
