/*
 * Runs imports into a SQLite store and checks what they leave there: tasks, areas, projects,
 * completions, the import_map rows and the undo transactions. Most tests build lists from JSON
 * records, pass them to the fixture's run with rules for each list, and compare the report with
 * counts, whose numbers stand for lists, open tasks, done tasks, repeating series, completions,
 * projects and records already known. Then they read the tables with SQL. Many import twice,
 * because import_map, which ties a source and its record id to an entity, decides what the second
 * import may add.
 */
#include "imports/import_writer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stop_token>
#include <string>
#include <vector>

#include "core/base/stop_check.h"
#include "core/store/txn.h"
#include "core/store/undo.h"
#include "imports/import_test_store.h"
#include "support/result_asserts.h"

namespace brindo {
namespace {

using testing::counts;
using testing::ImportStoreTest;
using testing::ok;
using testing::record;
using testing::Texts;

// The records are JSON text, parsed here one by one and kept in the given order, which some tests
// rely on for sort numbers.
SourceList list(std::string name, std::vector<std::string_view> records) {
  SourceList out{std::move(name), {}};
  for (auto r : records) out.tasks.push_back(record(r));
  return out;
}

// The open occurrence of a weekly series; the two records below are its completed occurrences from
// one and two weeks earlier. Several tests edit a copy of this text by searching for the title
// key, the id or the due day, so those spellings must stay findable: a failed find would make
// replace throw.
constexpr std::string_view kWaterOpen =
    R"({"id":"w3","title":"Water plants","recurrence":{"pattern":{"type":"weekly","interval":1,"daysOfWeek":["sunday"]}},
        "dueDateTime":{"dateTime":"2024-03-17T00:00:00","timeZone":"UTC"}})";
constexpr std::string_view kWaterDone1 =
    R"({"id":"w1","title":"Water plants","status":"completed","recurrence":{"pattern":{"type":"weekly"}},
        "completedDateTime":{"dateTime":"2024-03-03T09:00:00","timeZone":"UTC"},
        "dueDateTime":{"dateTime":"2024-03-03T00:00:00","timeZone":"UTC"}})";
// The title differs in case and outer spaces from the other two on purpose: it must still fall
// into the same series.
constexpr std::string_view kWaterDone2 =
    R"({"id":"w2","title":" water PLANTS ","status":"completed","recurrence":{"pattern":{"type":"weekly"}},
        "completedDateTime":{"dateTime":"2024-03-10T09:00:00","timeZone":"UTC"},
        "dueDateTime":{"dateTime":"2024-03-10T00:00:00","timeZone":"UTC"}})";

using ImportWriterTest = ImportStoreTest;

// The quit a trigger of the store asks for, in the middle of an import.
std::stop_source* g_quit = nullptr;
// SQLite calls this through a plain function pointer, so it reaches the test's stop source through
// g_quit, which must be set before a trigger can fire.
void quit_now(sqlite3_context* context, int, sqlite3_value**) {
  g_quit->request_stop();
  sqlite3_result_null(context);
}

TEST_F(ImportWriterTest, NoListsReportsZerosAndLeavesNoUndo) {
  EXPECT_EQ(run({}), counts(0, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(txn_count(), 0);
}

TEST_F(ImportWriterTest, SkippedAndEmptyListsCreateOnlyTheirContainers) {
  const ListRules rules = {{"Mail", list_rule::Skip{}},
                           {"Home", list_rule::Area{}},
                           {"In", list_rule::Inbox{}},
                           {"Wait", list_rule::Waiting{}}};
  // All five lists count, the skipped one and the repeated Home included. Mail's record is neither
  // written, mapped nor reported, and the two Home lists share one area.
  EXPECT_EQ(run({list("Mail", {R"({"id":"m1","title":"x"})"}), list("Home", {}), list("In", {}),
                 list("Wait", {}), list("Home", {})},
                rules),
            counts(5, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(texts("SELECT title FROM areas"), Texts{"Home"});
  EXPECT_EQ(count("SELECT 1 FROM tasks"), 0);
  EXPECT_EQ(count("SELECT 1 FROM import_map"), 0);
}

TEST_F(ImportWriterTest, EachRulePutsTheTasksWhereItSays) {
  // Each case gives a rule and the place its task must end up in, with a blank between the bars
  // where a link is missing. An Area rule without a name takes the list's own name, hence "L", and
  // its second value sends the task to someday instead of next.
  struct Case {
    ListRule rule;
    const char* where;  // list|area|project|context of the task
  };
  const Case cases[] = {
      {list_rule::Inbox{}, "inbox|||"},
      {list_rule::Waiting{}, "waiting|||"},
      {list_rule::Context{"@calls"}, "next|||@calls"},
      {list_rule::Project{" Garden "}, "next||Garden|"},
      {list_rule::Area{}, "next|L||"},
      {list_rule::Area{"Home", true}, "someday|Home||"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A fresh id for each case: with a repeated one, the import would take the record as already
    // known and leave the first task where it was.
    const std::string id = "t" + std::to_string(++n);
    run({list("L", {R"({"id":")" + id + R"(","title":"T"})"})}, {{"L", c.rule}});
    const Texts where = texts(
        "SELECT t.list || '|' || IFNULL(a.title, '') || '|' || IFNULL(p.title, '') || '|' || "
        "IFNULL(c.name, '') FROM import_map m JOIN tasks t ON t.id = m.entity_id "
        "LEFT JOIN areas a ON a.id = t.area_id LEFT JOIN projects p ON p.id = t.project_id "
        "LEFT JOIN task_contexts tc ON tc.task_id = t.id LEFT JOIN contexts c ON c.id = "
        "tc.context_id WHERE m.source_id = '" +
        id + "'");
    EXPECT_EQ(where, Texts{c.where}) << json_compact(list_rule_json(c.rule));
  }
  // A project made by an import sorts like any new project: seconds since the epoch.
  EXPECT_EQ(texts("SELECT sort FROM projects WHERE title = 'Garden'"), Texts{"1772694489.0"});
}

TEST_F(ImportWriterTest, NamesAreMatchedCaseFoldedAndOnlyProjectNamesTrimmed) {
  // These rows are committed before the import, so that each rule has something to match or to
  // miss.
  auto txn = begin_txn(db(), "setup", TxnKind::Do).value();
  const auto aerger = insert_row(txn, EntityKind::Area, {{"title", "Ärger"}}).value();
  const auto work_area = insert_row(txn, EntityKind::Area, {{"title", "Work"}}).value();
  const auto work = insert_row(txn, EntityKind::Project, {{"title", "work"}}).value();
  insert_row(txn, EntityKind::Project, {{"title", "Old"}, {"status", "done"}}).value();
  const auto calls = insert_row(txn, EntityKind::Context, {{"name", "@Calls"}}).value();
  ASSERT_OK(commit_txn(std::move(txn)));

  // "ÄRGER" finds "Ärger", so folding goes beyond ASCII. " Work" keeps its space as an area name,
  // misses "Work" and makes a new area, while " WORK " as a project name is trimmed and finds
  // "work". "Old" exists only as a done project, which is not reused, so a second one is made.
  // That is the single project in the counts; the new area has no number there.
  const ListRules rules = {{"a", list_rule::Area{"ÄRGER"}},
                           {"b", list_rule::Area{" Work"}},
                           {"c", list_rule::Project{" WORK "}},
                           {"d", list_rule::Project{"Old"}},
                           {"e", list_rule::Context{"@calls"}}};
  EXPECT_EQ(
      run({list("a", {R"({"id":"1"})"}), list("b", {R"({"id":"2"})"}), list("c", {R"({"id":"3"})"}),
           list("d", {R"({"id":"4"})"}), list("e", {R"({"id":"5"})"})},
          rules),
      counts(5, 5, 0, 0, 0, 1, 0));
  // The first row in id order belongs to list "a": the existing area's id and no project.
  EXPECT_EQ(texts("SELECT IFNULL(t.area_id, '') || '|' || IFNULL(t.project_id, '') FROM "
                  "import_map m JOIN tasks t ON t.id = m.entity_id ORDER BY m.source_id")[0],
            aerger + "|");
  EXPECT_EQ(count("SELECT 1 FROM areas WHERE title = ' Work'"), 1);
  EXPECT_NE(texts("SELECT area_id FROM tasks t JOIN import_map m ON t.id = m.entity_id "
                  "WHERE m.source_id = '2'"),
            Texts{work_area});
  EXPECT_EQ(texts("SELECT project_id FROM tasks t JOIN import_map m ON t.id = m.entity_id "
                  "WHERE m.source_id = '3'"),
            Texts{work});
  EXPECT_EQ(count("SELECT 1 FROM projects WHERE title = 'Old'"), 2);
  EXPECT_EQ(texts("SELECT context_id FROM task_contexts"), Texts{calls});
}

TEST_F(ImportWriterTest, ARepeatingSeriesBecomesOneTaskWithItsCompletions) {
  // The later completion comes first and the open record sits in the middle, so the result can't
  // depend on the order of the input. Two open tasks are expected: the series as one, and the
  // plain record "p", which shares the title but has no recurrence.
  EXPECT_EQ(run({list("Home", {kWaterDone2, kWaterOpen, kWaterDone1,
                               R"({"id":"p","title":"Water plants"})"})},
                {{"Home", list_rule::Inbox{}}}),
            counts(1, 2, 0, 1, 2, 0, 0));
  const auto task = texts("SELECT entity_id FROM import_map WHERE source_id = 'w3'")[0];
  // The series goes to next although the rule says Inbox; due day and pattern come from the open
  // record.
  EXPECT_EQ(
      texts("SELECT list || '|' || status || '|' || due || '|' || recurrence FROM tasks "
            "WHERE id = '" +
            task + "'"),
      Texts{R"(next|open|2024-03-17|{"kind":"weekly","interval":1,"daysOfWeek":["sunday"]})"});
  // Reading by rowid shows that completions are written oldest first. Their created_at is the
  // completion time, not the time of the import.
  EXPECT_EQ(texts("SELECT completed_at || '|' || due || '|' || created_at FROM completions "
                  "WHERE task_id = '" +
                  task + "' ORDER BY rowid"),
            (Texts{"2024-03-03T09:00:00Z|2024-03-03|2024-03-03T09:00:00Z",
                   "2024-03-10T09:00:00Z|2024-03-10|2024-03-10T09:00:00Z"}));
  // All three record ids lead to the one task, which lets a later import recognise each
  // occurrence.
  EXPECT_EQ(count("SELECT 1 FROM import_map WHERE entity_id = '" + task + "'"), 3);
  // The plain record of the same title stays a task of its own, in the Inbox.
  EXPECT_EQ(texts("SELECT t.list FROM tasks t JOIN import_map m ON m.entity_id = t.id "
                  "WHERE m.source_id = 'p'"),
            Texts{"inbox"});
}

TEST_F(ImportWriterTest, AFinishedSeriesIsCreatedDoneFromItsLastRecord) {
  std::string done3(kWaterOpen);
  // Slipping the two keys in before the title turns the open record into a completed one. Its
  // completion time names no zone, so it is stored below without a trailing Z.
  done3.replace(done3.find("\"title\""), 0,
                R"("status":"completed","completedDateTime":{"dateTime":"2024-03-17T09:00:00"},)");
  // With no open record, the latest one becomes the done task and the two before it become
  // completions, so three records give one task and two completions.
  EXPECT_EQ(run({list("Home", {kWaterDone1, done3, kWaterDone2})}), counts(1, 0, 1, 1, 2, 0, 0));
  const auto task = texts("SELECT entity_id FROM import_map WHERE source_id = 'w3'")[0];
  EXPECT_EQ(texts("SELECT status || '|' || completed_at FROM tasks WHERE id = '" + task + "'"),
            Texts{"done|2024-03-17T09:00:00"});
  EXPECT_EQ(count("SELECT 1 FROM completions WHERE task_id = '" + task + "'"), 2);
}

TEST_F(ImportWriterTest, WarnsOfTwoOpenOccurrencesAndOfUnreadablePatterns) {
  // import_lists is called directly here because the warnings are needed as well as the counts.
  const auto report = ASSERT_VALUE(import_lists(
      db(),
      {list("Home",
            {R"({"id":"a","title":"Water plants","recurrence":{"pattern":{"type":"daily"}}})",
             R"({"id":"b","title":"Water plants","recurrence":{"pattern":{"type":"daily"}}})",
             R"({"id":"h","title":"Hourly","recurrence":{"pattern":{"type":"hourly"}}})",
             R"({"id":"n","recurrence":{}})"})},
      {}, import_source::kMsTodo, "Import"));
  // The whole vector is compared, so the order of the warnings counts too, and it isn't the order
  // of the records: the untitled record comes last in the list but is warned of first.
  EXPECT_EQ(report.warnings, (std::vector<std::string>{
                                 "null: unknown recurrence type \"\"",
                                 "\"Hourly\": unknown recurrence type \"hourly\"",
                                 "\"Water plants\" in Home is open twice in To Do; kept one"}));
  // Four records make three series, since "a" and "b" share a title. An unreadable pattern doesn't
  // drop its task; it is still counted as repeating but stored without a recurrence.
  EXPECT_EQ(report.repeating, 3u);
  EXPECT_EQ(report.tasks_open, 3u);
  EXPECT_EQ(texts("SELECT IFNULL(recurrence, 'none') FROM tasks t JOIN import_map m ON "
                  "m.entity_id = t.id WHERE m.source_id = 'h'"),
            Texts{"none"});
  // The occurrence that was not kept is mapped to the kept task as well.
  EXPECT_EQ(count("SELECT DISTINCT entity_id FROM import_map WHERE source_id IN ('a', 'b')"), 1);
}

TEST_F(ImportWriterTest, ASecondImportAddsOnlyWhatIsNew) {
  const ListRules rules = {{"Home", list_rule::Area{}}};
  EXPECT_EQ(run({list("Home", {kWaterDone1, kWaterOpen, R"({"id":"b","title":"B"})"})}, rules),
            counts(1, 2, 0, 1, 1, 0, 0));
  const auto txns = txn_count();
  // The same records again: all three are known by their ids, no series is counted anew, and no
  // transaction is added, so there is no empty undo step.
  EXPECT_EQ(run({list("Home", {kWaterDone1, kWaterOpen, R"({"id":"b","title":"B"})"})}, rules),
            counts(1, 0, 0, 0, 0, 0, 3));
  EXPECT_EQ(txn_count(), txns);

  // w3 was finished since and a new occurrence w4 is open; A is new, B known.
  std::string w3_done(kWaterOpen);
  // The same id w3, now completed: the record is known from the first import but its status has
  // changed.
  w3_done.replace(
      w3_done.find("\"title\""), 0,
      R"("status":"completed","completedDateTime":{"dateTime":"2024-03-17T09:00:00"},)");
  std::string w4(kWaterOpen);
  w4.replace(w4.find("w3"), 2, "w4");
  w4.replace(w4.find("2024-03-17"), 10, "2024-03-24");
  // Of five records, b, w1 and w3 are known, and A is the one new open task. w4 appears in neither
  // number: it joins the task of its series and moves the due day on.
  EXPECT_EQ(run({list("Home", {R"({"id":"a","title":"A"})", R"({"id":"b","title":"B"})",
                               kWaterDone1, w3_done, w4})},
                rules),
            counts(1, 1, 0, 0, 0, 0, 3));
  const auto task = texts("SELECT entity_id FROM import_map WHERE source_id = 'w4'")[0];
  EXPECT_EQ(texts("SELECT due FROM tasks WHERE id = '" + task + "'"), Texts{"2024-03-24"});
  // Only w1's completion from the first import is there. That w3 is now completed adds none,
  // because its id was already mapped to the task.
  EXPECT_EQ(count("SELECT 1 FROM completions"), 1);
  EXPECT_EQ(texts("SELECT t.sort FROM tasks t JOIN import_map m ON m.entity_id = t.id "
                  "WHERE m.source_id = 'a'"),
            Texts{"1.0"});
}

TEST_F(ImportWriterTest, SortNumbersGoToPlainRecordsThenNewSeries) {
  run({list("L", {R"({"id":"b","title":"B"})"})});
  // Numbering starts at 1 in each import, and the known "b" uses up no number, so the new series
  // gets 2 and not 3. Equal numbers across imports, as with a and b, are expected.
  run({list("L", {R"({"id":"a","title":"A"})", R"({"id":"b","title":"B"})",
                  R"({"id":"s","title":"S","recurrence":{"pattern":{"type":"daily"}}})"})});
  EXPECT_EQ(texts("SELECT m.source_id || '=' || t.sort FROM tasks t JOIN import_map m ON "
                  "m.entity_id = t.id ORDER BY m.source_id"),
            (Texts{"a=1.0", "b=1.0", "s=2.0"}));
}

TEST_F(ImportWriterTest, OneUndoTakesTheImportBackAndTheNextImportBringsItAgain) {
  const std::vector<std::string_view> records = {R"({"id":"1","title":"One"})",
                                                 R"({"id":"2","title":"Two"})"};
  EXPECT_EQ(run({list("Home", records)}), counts(1, 2, 0, 0, 0, 0, 0));
  // A single undo must reverse the area, the tasks and all else the import wrote, and it returns
  // the label the import ran under.
  EXPECT_EQ(ok(undo_last(db())), std::optional<std::string>("Import test"));
  EXPECT_EQ(count("SELECT 1 FROM tasks WHERE deleted = 0"), 0);
  EXPECT_EQ(count("SELECT 1 FROM areas WHERE deleted = 0"), 0);
  // The undone tasks are only marked deleted, yet their ids must not count as known: both records
  // come in as new, with 0 in the last place.
  EXPECT_EQ(run({list("Home", records)}), counts(1, 2, 0, 0, 0, 0, 0));
  // After the second import the map must lead to live tasks, not to the deleted ones.
  EXPECT_EQ(count("SELECT 1 FROM import_map m JOIN tasks t ON t.id = m.entity_id "
                  "WHERE t.deleted = 0"),
            2);
}

TEST_F(ImportWriterTest, RecordsWithoutAnIdAreImportedEveryTimeAndNeverMapped) {
  // A numeric id counts as no id, just like a missing one. Without an id there is nothing to
  // recognise a record by, so two runs of two records leave four tasks.
  const std::vector<std::string_view> records = {R"({"title":"One"})", R"({"title":"Two","id":7})"};
  EXPECT_EQ(run({list("Home", records)}), counts(1, 2, 0, 0, 0, 0, 0));
  EXPECT_EQ(run({list("Home", records)}), counts(1, 2, 0, 0, 0, 0, 0));
  EXPECT_EQ(count("SELECT 1 FROM import_map"), 0);
  EXPECT_EQ(count("SELECT 1 FROM tasks"), 4);
}

TEST_F(ImportWriterTest, UnderProjectsEachPlainRecordIsAProject) {
  const ListRules rules = {{"P", list_rule::Projects{}}};
  // The two open tasks are the checklist item "Pack", which becomes a task in the project, and the
  // series, which stays a task even under a Projects rule.
  EXPECT_EQ(
      run({list("P", {R"({"id":"p1","title":"Move","checklistItems":[{"displayName":"Pack"}]})",
                      R"({"id":"s","title":"S","recurrence":{"pattern":{"type":"daily"}}})"})},
          rules),
      counts(1, 2, 0, 1, 0, 1, 0));
  // "Pack" has no row here: only the records themselves are mapped, not the tasks made from their
  // items.
  EXPECT_EQ(texts("SELECT source_id || '=' || entity FROM import_map ORDER BY source_id"),
            (Texts{"p1=project", "s=task"}));
  EXPECT_EQ(texts("SELECT list FROM tasks t JOIN import_map m ON m.entity_id = t.id"),
            Texts{"next"});
}

TEST_F(ImportWriterTest, ASeriesOnceImportedAsAProjectGetsATaskOfItsOwn) {
  run({list("P", {R"({"id":"x","title":"Run"})"})}, {{"P", list_rule::Projects{}}});
  // The id is known, but as a project, and a series needs a task to hold its recurrence. So it is
  // imported as new, and the map row for "x" changes from project to task instead of a second one
  // being added.
  EXPECT_EQ(run({list("P", {R"({"id":"x","title":"Run","recurrence":{"pattern":{"type":"daily"}},
                              "dueDateTime":{"dateTime":"2024-03-10T00:00:00"}})"})},
                {{"P", list_rule::Projects{}}}),
            counts(1, 1, 0, 1, 0, 0, 0));
  EXPECT_EQ(texts("SELECT entity FROM import_map WHERE source_id = 'x'"), Texts{"task"});
  // Now that the id leads to a task, the same record counts as known.
  EXPECT_EQ(
      run({list("P", {R"({"id":"x","title":"Run","recurrence":{"pattern":{"type":"daily"}}})"})},
          {{"P", list_rule::Projects{}}}),
      counts(1, 0, 0, 0, 0, 0, 1));
}

TEST_F(ImportWriterTest, AFailureLeavesNothingBehind) {
  // The trigger makes the first insert into import_map fail, so whatever the import wrote before
  // that point has to be rolled back. The trigger's own message must reach the caller unchanged.
  ASSERT_TRUE(
      db().conn.execute_batch("CREATE TRIGGER refuse BEFORE INSERT ON import_map BEGIN SELECT "
                              "RAISE(ABORT, 'no map'); END"));
  const auto report =
      import_lists(db(), {list("Home", {R"({"id":"1","title":"One"})"})}, {}, "mstodo", "Import");
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().message(), "no map");
  EXPECT_EQ(count("SELECT 1 FROM tasks"), 0);
  EXPECT_EQ(count("SELECT 1 FROM areas"), 0);
  EXPECT_EQ(txn_count(), 0);
}

// A stop (the program quitting) ends the import before its next record: what it wrote so far
// (the list's area, the first tasks) goes, what was there stays, and a later import runs.
TEST_F(ImportWriterTest, AStoppedImportLeavesTheStoreAsItWas) {
  // Data from another source shows that only the stopped import is taken back. Its map row also
  // counts towards the ten the trigger waits for, so the stop comes at the ninth record of the new
  // import, with 41 of 50 still to go.
  run({list("Old", {R"({"id":"o1","title":"Kept"})"})}, {}, import_source::kGoogleTasks);
  const auto txns = txn_count();
  std::stop_source quit;
  // The stop comes while the import runs: the area's name is looked up after it was written.
  std::vector<SourceList> lists = {list("Home", {R"({"id":"1","title":"One"})"})};
  for (int i = 2; i <= 50; ++i) {
    lists.back().tasks.push_back(record(R"({"id":")" + std::to_string(i) + R"(","title":"T"})"));
  }
  g_quit = &quit;
  // SQLite functions belong to one connection, so this must be registered on the one the import
  // uses, before the trigger calls it.
  ASSERT_EQ(sqlite3_create_function_v2(db().conn.handle(), "quit_now", 0, SQLITE_UTF8, nullptr,
                                       quit_now, nullptr, nullptr, nullptr),
            SQLITE_OK);
  ASSERT_TRUE(db().conn.execute_batch(
      "CREATE TEMP TRIGGER stop_at_tenth AFTER INSERT ON import_map "
      "WHEN (SELECT count(*) FROM import_map) = 10 BEGIN SELECT quit_now(); END"));
  // The token is what the import watches; the trigger only raises the stop on the source behind
  // it.
  const auto report =
      import_lists(db(), lists, {}, import_source::kMsTodo, "Import", quit.get_token());
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().message(), kStoppedAtQuit);
  EXPECT_EQ(texts("SELECT title FROM tasks WHERE deleted = 0"), Texts{"Kept"});
  EXPECT_EQ(count("SELECT 1 FROM areas WHERE title = 'Home'"), 0);
  EXPECT_EQ(count("SELECT 1 FROM import_map WHERE source = 'mstodo'"), 0);
  EXPECT_EQ(txn_count(), txns);
  // Left in place, the trigger would fire again when the next import brings the map to ten rows.
  ASSERT_TRUE(db().conn.execute_batch("DROP TRIGGER stop_at_tenth"));
  // All 50 records are new again, so no map row of the stopped import survived to mark nine of
  // them as known.
  EXPECT_EQ(run(lists, {}, import_source::kMsTodo), counts(1, 50, 0, 0, 0, 0, 0));
}

TEST_F(ImportWriterTest, SourcesKeepSeparateMaps) {
  run({list("Home", {R"({"id":"1","title":"One"})"})}, {}, import_source::kMsTodo);
  // The same record id from another source is a new task, not a known one: the map is looked up by
  // source and id together.
  EXPECT_EQ(run({list("Home", {R"({"id":"1","title":"One"})"})}, {}, import_source::kGoogleTasks),
            counts(1, 1, 0, 0, 0, 0, 0));
}

}  // namespace
}  // namespace brindo
