/*
 * Checks how a Google Tasks export becomes source lists in the Microsoft To Do task shape, and how
 * those lists reach the store. Most tests parse JSON text, pass it to the reader and compare
 * names, order, nesting or the full compact JSON of the tasks. One test bounds the reader's own
 * step count in place of measuring time. The last runs a zip in Base64 through the Takeout reader
 * and the import, then imports the same tasks again as plain JSON to show that they are skipped.
 */
#include "imports/google_tasks.h"

#include <gtest/gtest.h>

#include "imports/import_test_store.h"
#include "imports/takeout.h"
#include "zip_maker.h"

namespace brindo {
namespace {

using testing::counts;
using testing::ImportStoreTest;
using testing::ok;
using testing::record;
using testing::Texts;

// For input that must read: a reader error fails the test and gives an empty vector.
std::vector<SourceList> read(std::string_view json) {
  return ok(read_google_tasks_json(record(json)));
}

std::vector<std::string> list_names(const std::vector<SourceList>& lists) {
  std::vector<std::string> out;
  for (const auto& l : lists) out.push_back(l.name);
  return out;
}

// Each task as compact JSON.
Texts tasks_of(const SourceList& list) {
  // Comparing whole text also pins the order of the keys and the absence of extra ones.
  Texts out;
  for (const auto& t : list.tasks) out.push_back(json_compact(t));
  return out;
}

// Titles are trimmed, and a taken name gets the first free number from 2 on. The third list is
// "Work", but "Work (2)" is already a real title, so it becomes "Work (3)". A blank title, a
// missing one and an item that is no object, here 7, all fall back to "My Tasks" and are numbered
// the same way.
TEST(ReadGoogleTasksJson, NamesListsUniquely) {
  const auto lists = read(R"js({"items":[{"title":" Work "},{"title":"Work (2)"},{"title":"Work"},
                                       {"title":"  "},{},7,{"title":"My Tasks","items":[]}]})js");
  EXPECT_EQ(list_names(lists),
            (std::vector<std::string>{"Work", "Work (2)", "Work (3)", "My Tasks", "My Tasks (2)",
                                      "My Tasks (3)", "My Tasks (4)"}));
  for (const auto& l : lists) EXPECT_TRUE(l.tasks.empty());
}

// The work grows with the export: a list of many tasks, half of them sub-tasks, and many lists
// of one title take a few steps per task and per list (finding each parent's sub-tasks among
// all the list's tasks, or each name among all the names before it, grew with the square).
TEST(ReadGoogleTasksJson, WorkGrowsWithTheExportAlone) {
  constexpr int kTopLevel = 2'000, kSameTitle = 500;
  Json tasks = Json::array();
  for (int i = kTopLevel - 1; i >= 0; --i) {  // the file's order the reverse of the positions
    // Padding to a fixed width makes text order and number order agree. Task 7 gets position
    // 000000070 and its step 000000071.
    const std::string n = std::to_string(i);
    const std::string position = std::string(8 - n.size(), '0') + n;
    tasks.push_back({{"id", "t" + n}, {"title", "Task " + n}, {"position", position + "0"}});
    tasks.push_back({{"id", "s" + n},
                     {"parent", "t" + n},
                     {"title", "Step " + n},
                     {"position", position + "1"}});
  }
  Json lists = Json::array({{{"title", "Big"}, {"items", std::move(tasks)}}});
  for (int i = 0; i < kSameTitle; ++i) lists.push_back({{"title", "Work"}});

  // This local hides the report helper of the same name, as "read" below hides the file's own
  // function.
  GoogleReadCounts counts;
  const auto read = read_google_tasks_json(Json{{"items", std::move(lists)}}, &counts);
  ASSERT_TRUE(read);
  const std::uint64_t size = 2 * kTopLevel + kSameTitle;
  // The size is 4,500, so at most 22,500 steps are allowed. Scanning all 4,000 tasks for each of
  // the 2,000 parents would take 8 million, far beyond the bound on any machine.
  EXPECT_LE(counts.steps, 5 * size);

  ASSERT_EQ(read->size(), 1u + kSameTitle);
  const SourceList& big = read->front();
  ASSERT_EQ(big.tasks.size(), static_cast<std::size_t>(kTopLevel));
  // The file lists Task 1999 first, so finding Task 0 at the front proves the sorting, and Step
  // 1999 under the last task proves the nesting.
  EXPECT_EQ(big.tasks.front()["title"], "Task 0");
  EXPECT_EQ(big.tasks.back()["checklistItems"][0]["displayName"], "Step 1999");
  EXPECT_EQ((*read)[1].name, "Work");
  // The first of the 500 keeps the bare title, so the last gets number 500.
  EXPECT_EQ(read->back().name, "Work (500)");
}

// Covers the whole mapping of one task. Links are added below the notes as "description: link", or
// the link alone; an entry without a link is dropped. Steps follow their positions, so Tape comes
// before Buy brush, and the one without a position comes last. Tape has a completion time but no
// completed status, so it stays unchecked and its time is dropped. The step with a blank title
// disappears.
TEST(ReadGoogleTasksJson, WritesTasksInTheToDoShape) {
  const auto lists = read(R"({"items":[{"title":"L","items":[
    {"id":"t","title":" Paint ","status":"completed","notes":" See below ",
     "links":[{"link":"https://a.example/spec","description":" Spec "},{"link":"https://b.example"},{"link":""},{"description":"x"}],
     "due":"2024-05-01T00:00:00.000Z","completed":"2024-05-01T10:20:30.000Z","position":"00000000000000000001"},
    {"id":"s1","parent":"t","title":" Buy brush ","status":"completed","completed":"2024-04-30T08:00:00.000Z","position":"00000000000000000002"},
    {"id":"s2","parent":"t","title":"Tape","completed":"2024-04-30T08:00:00.000Z","position":"00000000000000000001"},
    {"id":"s3","parent":"t","title":"Done, no time","status":"completed"},
    {"id":"s4","parent":"t","title":"  "}]}]})");
  // Stops here if the list is missing, since the next check indexes it.
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(
      tasks_of(lists[0]),
      Texts{
          R"({"id":"t","title":"Paint","status":"completed","importance":"normal",)"
          R"("body":{"content":"See below\nSpec: https://a.example/spec\nhttps://b.example","contentType":"text"},)"
          R"("checklistItems":[{"displayName":"Tape","isChecked":false,"checkedDateTime":null},)"
          R"({"displayName":"Buy brush","isChecked":true,"checkedDateTime":"2024-04-30T08:00:00Z"},)"
          R"({"displayName":"Done, no time","isChecked":true,"checkedDateTime":null}],)"
          R"("dueDateTime":{"dateTime":"2024-05-01T00:00:00","timeZone":"UTC"},)"
          R"("completedDateTime":{"dateTime":"2024-05-01T10:20:30","timeZone":"UTC"}})"});
}

// Tasks with a position come first, in its order, then the others in file order. A child whose
// parent is deleted or unknown moves to the top level and keeps its own children, so "Orphan of
// deleted" holds Grandchild as a step. A task that is its own parent is dropped, and so is one
// with no title, notes or children. "Untitled" remains because it has a step.
TEST(ReadGoogleTasksJson, OrderNestingTitlesAndDroppedTasks) {
  const auto lists = read(R"({"items":[{"title":"L","items":[
    {"id":"a","title":"No position"},
    {"id":"b","title":"Second","position":"00000000000000000002"},
    {"id":"c","title":"First","position":"00000000000000000001"},
    {"id":"d","title":"Deleted","deleted":true},
    {"id":"e","title":"Orphan of deleted","parent":"d"},
    {"id":"f","title":"Kept, deleted false","deleted":false,"status":"Completed"},
    {"id":"g","title":"Kept, deleted text","deleted":"true"},
    {"id":"h","title":"Grandchild","parent":"e"},
    {"id":"i","title":"Own parent","parent":"i"},
    {"id":"j","notes":"  Buy paint \r\nmore lines"},
    {"id":"k"},
    {"id":"l","title":" ","notes":" "},
    {"id":"m"},{"id":"m1","parent":"m","title":"step"},
    {"title":"No id","due":"2024-05","completed":"2024-05-01T10:20"},
    {"title":"Orphan","parent":"nowhere"}]}]})");
  // Each entry reads title, status, number of steps and whether a date was written. "Completed"
  // with a capital does not count as done, only a true boolean deletes a task, and the incomplete
  // dates of "No id" are left out.
  Texts titles;
  for (const auto& t : lists[0].tasks)
    titles.push_back(t["title"].get<std::string>() + "|" + t["status"].get<std::string>() + "|" +
                     std::to_string(t["checklistItems"].size()) + "|" +
                     (t.contains("dueDateTime") || t.contains("completedDateTime") ? "dates" : ""));
  EXPECT_EQ(titles,
            (Texts{"First|notStarted|0|", "Second|notStarted|0|", "No position|notStarted|0|",
                   "Orphan of deleted|notStarted|1|", "Kept, deleted false|notStarted|0|",
                   "Kept, deleted text|notStarted|0|", "Buy paint|notStarted|0|",
                   "Untitled|notStarted|1|", "No id|notStarted|0|", "Orphan|notStarted|0|"}));
  // The title came from the first line of the notes, trimmed. The notes still hold that line, with
  // just their outer blanks removed.
  EXPECT_EQ(lists[0].tasks[6]["body"]["content"], "Buy paint \r\nmore lines");
  // A missing id is written as empty text, so the key is there for later readers.
  EXPECT_EQ(lists[0].tasks[8]["id"], "");
}

// The 100 characters of the first notes line are cut to 80, with no mark added for the cut.
TEST(ReadGoogleTasksJson, ATitleFromNotesIsCutToEightyCharacters) {
  const std::string long_line(100, 'x');
  const auto lists = read(R"({"items":[{"items":[{"id":"1","notes":")" + long_line + R"("}]}]})");
  EXPECT_EQ(lists[0].tasks[0]["title"], std::string(80, 'x'));
}

// An array, an object without "items", "items" as an object and a bare number all give the same
// message. An empty "items" array is not among them.
TEST(ReadGoogleTasksJson, ValuesWithoutAnArrayOfListsAreNotAnExport) {
  for (const char* text : {"[]", R"({"kind":"tasks"})", R"({"items":{}})", "3"}) {
    const auto lists = read_google_tasks_json(record(text));
    ASSERT_FALSE(lists) << text;
    EXPECT_EQ(lists.error().message(), kNotGoogleTasksExport);
  }
}

// A Takeout zip through the reader into the store: sub-tasks as steps, links in the notes.
TEST_F(ImportStoreTest, ATakeoutZipImportsWithStepsAndLinks) {
  const std::string tasks_json = R"({"kind":"tasks#taskLists","items":[
    {"title":"Groceries","items":[{"id":"g1","title":"Milk"},{"id":"g2","title":"Bread","status":"completed",
                                   "completed":"2024-05-02T09:00:00.000Z"}]},
    {"title":"Home","items":[
      {"id":"h1","title":"Paint the fence","notes":"Colour: green",
       "links":[{"link":"https://shop.example/paint","description":"Paint"}],
       "due":"2024-05-01T00:00:00.000Z"},
      {"id":"h2","parent":"h1","title":"Buy brushes","status":"completed","completed":"2024-04-30T08:00:00.000Z"},
      {"id":"h3","parent":"h1","title":"Sand"}]}]})";
  // The HTML page stands first, so the reader must choose by name and not take the first entry.
  const std::string zip = testing::make_zip({{"Takeout/archive_browser.html", "<html></html>"},
                                             {"Takeout/Tasks/Tasks.json", tasks_json}});
  auto lists = ok(read_google_takeout(testing::base64(zip)));
  EXPECT_EQ(list_names(lists), (std::vector<std::string>{"Groceries", "Home"}));
  // Open are Milk and Paint the fence, done is Bread. The two sub-tasks become steps and are not
  // counted as tasks.
  EXPECT_EQ(run(std::move(lists), {}, import_source::kGoogleTasks), counts(2, 2, 1, 0, 0, 0, 0));
  EXPECT_EQ(texts("SELECT title || '|' || IFNULL(notes, '') || '|' || IFNULL(due, '') FROM tasks "
                  "WHERE title = 'Paint the fence'"),
            Texts{"Paint the fence|Colour: green\nPaint: https://shop.example/paint|2024-05-01"});
  EXPECT_EQ(
      texts("SELECT title || '|' || done || '|' || IFNULL(done_at, '') FROM steps ORDER BY sort"),
      (Texts{"Buy brushes|1|2024-04-30T08:00:00Z", "Sand|0|"}));
  // No rules were passed to this import, so both contexts come from its defaults.
  EXPECT_EQ(texts("SELECT c.name FROM task_contexts tc JOIN contexts c ON c.id = tc.context_id"),
            (Texts{"@shopping", "@shopping"}));
  EXPECT_EQ(texts("SELECT completed_at FROM tasks WHERE title = 'Bread'"),
            Texts{"2024-05-02T09:00:00Z"});

  // The same export without a zip around it. Ids decide what is known, so the three tasks are
  // skipped although the container differs.
  auto again = ok(read_google_takeout(testing::base64(tasks_json)));
  EXPECT_EQ(run(std::move(again), {}, import_source::kGoogleTasks), counts(2, 0, 0, 0, 0, 0, 3));
}

}  // namespace
}  // namespace brindo
