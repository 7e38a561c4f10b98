// The import dialog's commands: reading a Takeout file into held lists with their counts and
// suggested rules, importing them under the chosen rules, and the export-folder import.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "commands/command_fixture.h"
#include "commands/import_commands.h"
#include "commands/store_access/store_line.h"
#include "core/base/stop_check.h"
#include "core/base/thread_group.h"
#include "imports/import_writer.h"

namespace brindo {
namespace {

using testing::ArgumentCase;

// Runs the import commands against small hand-written exports and compares whole replies, so a
// changed count, key or key order fails. Google's lists take two calls: gtasks_read takes the file
// as Base64, made by this encoder, and holds its lists, then gtasks_import writes them under the
// chosen rules. A successful import uses the held lists up, while a failed read or a bad argument
// leaves them in place. Microsoft lists are put straight into their holder, and the export-folder
// command reads from disk on every call.
std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Takes whole groups of three bytes. The sum is on the left because the size is unsigned:
  // subtracting 2 from the size of a shorter input would wrap round to a huge number.
  for (; i + 2 < bytes.size(); i += 3) {
    // Going through unsigned char matters where char is signed: a byte above 127 would otherwise
    // turn negative and set bits belonging to its neighbours.
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    // Cuts the 24 bits into four 6-bit indexes, highest first: "Man" gives 19, 22, 5 and 46, which
    // is "TWFu". The shift must be signed, since the loop ends when it drops below zero.
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
  }
  // One byte left over fills one symbol and two bits of the next, the rest being zero: "M" gives
  // "TQ==". When nothing is left over, neither branch runs and no padding is added.
  if (i + 1 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    // Two bytes left over need three symbols and one padding sign: "Ma" gives "TWE=".
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// Google's Tasks.json: "Errands" with one open and one done task, "Done list" with one done
// task, and an empty "Someday".
constexpr std::string_view kTasksJson = R"({"items":[
  {"title":"Errands","items":[{"id":"g1","title":"Buy stamps","status":"needsAction"},
                              {"id":"g2","title":"Post letter","status":"completed",
                               "completed":"2024-03-01T10:00:00.000Z"}]},
  {"title":"Done list","items":[{"id":"g3","title":"Old thing","status":"completed",
                                 "completed":"2024-02-01T10:00:00.000Z"}]},
  {"title":"Someday","items":[]}]})";

class ImportCommandsTest : public testing::CommandFixture {
 protected:
  // Some tests drop the reply and call this only so that the lists are held for the import that
  // follows.
  std::string read_google() { return call("gtasks_read", {{"data", base64(kTasksJson)}}); }
  // Counts finished tasks as well as open ones; only deleted rows are left out.
  std::int64_t tasks() {
    return *store().conn.query_value<std::int64_t>("SELECT count(*) FROM tasks WHERE deleted = 0");
  }
};

// gtasks_import and apple_import are expected under the same store line, so giving one of them its
// own means changing this table.
TEST_F(ImportCommandsTest, RunOnWorkersUnderTheirStoreLines) {
  testing::expect_worker_commands({{"gtasks_read", 0},
                                   {"gtasks_import", store_line::kListImport},
                                   {"mstodo_import", store_line::kMstodoImport},
                                   {"import_mstodo", store_line::kImportMstodo},
                                   {"apple_connect", 0},
                                   {"apple_import", store_line::kListImport}});
}

// The rules of the first import also name a list the file does not have. It is passed over: the
// reply counts one list and gives no warning.
TEST_F(ImportCommandsTest, ATakeoutFileIsReadThenImportedOnce) {
  EXPECT_EQ(
      read_google(),
      R"([{"name":"Errands","open":1,"done":1,"rule":{"as":"context","name":"@errands"}},)"
      R"({"name":"Done list","open":0,"done":1,"rule":{"as":"area","name":null,"someday":false}},)"
      R"({"name":"Someday","open":0,"done":0,"rule":{"as":"area","name":null,"someday":true}}])");
  // Without done tasks and empty lists only "Errands" with its open task comes in.
  EXPECT_EQ(
      call_text(
          "gtasks_import",
          R"({"rules":{"Errands":{"as":"inbox"},"Nowhere":{"as":"skip"}},"done":false,"empty":false})"),
      R"({"lists":1,"tasks_open":1,"tasks_done":0,"repeating":0,"completions":0,"projects":0,"skipped_existing":0,"warnings":[]})");
  EXPECT_EQ(newest_txn_label(), "Import from Google Tasks");
  EXPECT_EQ(tasks(), 1);
  // The arguments are valid, so the refusal can only come from the lists, which the import before
  // used up.
  EXPECT_EQ(call_text("gtasks_import", R"({"rules":{},"done":false,"empty":false})"),
            "error: Nothing to import: choose Google's file again.");

  // Read again: with done tasks and empty lists everything comes, the first task is skipped.
  read_google();
  // Only "Errands" is given a rule, yet all three lists come in. Its open task is known from the
  // first import and counted as skipped, which leaves the two done ones.
  EXPECT_EQ(
      call_text("gtasks_import",
                R"({"rules":{"Errands":{"as":"inbox"}},"done":true,"empty":true})"),
      R"({"lists":3,"tasks_open":0,"tasks_done":2,"repeating":0,"completions":0,"projects":0,"skipped_existing":1,"warnings":[]})");
}

TEST_F(ImportCommandsTest, AFailedReadKeepsTheListsReadBefore) {
  read_google();
  // Fails at the first step, the Base64 decoding.
  EXPECT_EQ(call("gtasks_read", {{"data", "!!!!"}}),
            "error: could not read the file: invalid symbol at 0");
  // Decodes and parses without trouble, but has none of the export's structure, so the answer
  // tells the user which file to choose.
  EXPECT_EQ(call("gtasks_read", {{"data", base64("{\"nothing\":1}")}}),
            "error: This is not Google's Tasks export. Go to takeout.google.com, pick only Tasks, "
            "then choose the zip Google sends.");
  // One character over the limit is enough to be refused.
  EXPECT_EQ(call("gtasks_read", {{"data", std::string(kMaxTakeoutText + 1, 'A')}}),
            "error: " + std::string(kTakeoutTooLarge));
  // A bad argument leaves the held lists too.
  EXPECT_EQ(call_text("gtasks_import", R"({"rules":{},"done":true,"empty":"no"})"),
            "error: invalid args `empty` for command `gtasks_import`: invalid type: string "
            "\"no\", expected a boolean");
  EXPECT_EQ(call_text("gtasks_import",
                      R"({"rules":{"Errands":{"as":"nowhere"}},"done":true,"empty":true})"),
            "error: invalid args `rules` for command `gtasks_import`: unknown variant `nowhere`, "
            "expected one of `area`, `inbox`, `waiting`, `context`, `projects`, `project`, `skip`");
  // None of the refused imports above wrote a task before failing.
  EXPECT_EQ(tasks(), 0);
  // No new read comes before this, so the import works only if the lists survived every failure
  // above. Eleven characters are just enough to compare the list count.
  EXPECT_EQ(call_text("gtasks_import", R"({"rules":{},"done":true,"empty":true})").substr(0, 11),
            R"({"lists":3,)");
  EXPECT_EQ(tasks(), 3);
}

TEST_F(ImportCommandsTest, ReadsCountOnlyExactlyCompletedAsDone) {
  // Only the first of the six entries counts as done. A capital letter, another status, a number,
  // a missing status and an entry that is not even an object all count as open, so odd data is
  // never taken for finished work.
  const std::vector<SourceList> lists = {
      {"Mixed",
       {Json{{"status", "completed"}}, Json{{"status", "Completed"}},
        Json{{"status", "notStarted"}}, Json{{"status", 3}}, Json::object(), Json(7)}},
      {"Empty", {}}};
  // The empty list is not suggested as someday, whereas the one titled "Someday" in the Google
  // file is, so being empty is not what decides it.
  EXPECT_EQ(
      json_compact(summarize_lists(lists)),
      R"([{"name":"Mixed","open":5,"done":1,"rule":{"as":"area","name":null,"someday":false}},)"
      R"({"name":"Empty","open":0,"done":0,"rule":{"as":"area","name":null,"someday":false}}])");
}

TEST_F(ImportCommandsTest, MicrosoftListsImportOnceTakenOut) {
  EXPECT_EQ(call_text("mstodo_import", R"({"rules":{}})"),
            "error: Nothing to import: sign in again.");
  // Stands in for signing in: the command finds its lists here, wherever they came from.
  ASSERT_TRUE(imports_.ms_todo.replace({SourceList{
      "Tasks", {Json{{"id", "m1"}, {"title", "Call Ann"}, {"status", "notStarted"}}}}}));
  // With no rules at all the list still comes in, so a missing rule does not mean skip.
  EXPECT_EQ(
      call_text("mstodo_import", R"({"rules":{}})"),
      R"({"lists":1,"tasks_open":1,"tasks_done":0,"repeating":0,"completions":0,"projects":0,"skipped_existing":0,"warnings":[]})");
  EXPECT_EQ(newest_txn_label(), "Import from Microsoft To Do");
  EXPECT_EQ(call_text("mstodo_import", R"({"rules":{}})"),
            "error: Nothing to import: sign in again.");
}

TEST_F(ImportCommandsTest, AnExportFolderImportsByItsSuggestedRules) {
  const auto folder = dir_ / "export";
  std::filesystem::create_directories(folder);
  // The stream is a temporary, so the file is closed and complete at the end of the statement,
  // before the import reads it.
  std::ofstream(folder / "list_1.json")
      << R"({"list":{"displayName":"Tasks"},"tasks":[{"id":"t1","title":"Pay rent","status":"notStarted"}]})";
  std::ofstream(folder / "list_2.json")
      << R"({"list":{"displayName":"Flagged email"},"tasks":[{"id":"t2","title":"Re: hi"}]})";
  // Both lists are counted but only one of the two tasks comes in. The other appears neither as
  // skipped nor as a warning.
  EXPECT_EQ(
      call("import_mstodo", {{"dir", folder.string()}}),
      R"({"lists":2,"tasks_open":1,"tasks_done":0,"repeating":0,"completions":0,"projects":0,"skipped_existing":0,"warnings":[]})");
  // The folder is read afresh each time, so a second run is allowed. It finds the task already
  // there and adds nothing.
  EXPECT_EQ(
      call("import_mstodo", {{"dir", folder.string()}}),
      R"({"lists":2,"tasks_open":0,"tasks_done":0,"repeating":0,"completions":0,"projects":0,"skipped_existing":1,"warnings":[]})");
}

// A folder that does not read fails with "reading" and the folder, a list file that is not
// JSON with "parsing" and the file: neither the system's nor the JSON reader's reason.
TEST_F(ImportCommandsTest, AFailedExportFolderAnswersWhatWasReadWithoutTheReason) {
  const auto folder = dir_ / "export";
  std::filesystem::create_directories(folder);
  const auto not_a_folder = folder / "notes.txt";
  std::ofstream(not_a_folder) << "notes";
  // The path is used as given. With a space in front it names another folder, which does not
  // exist, and the message keeps that space.
  EXPECT_EQ(call("import_mstodo", {{"dir", " " + folder.string()}}),
            "error: reading  " + folder.string());
  EXPECT_EQ(call("import_mstodo", {{"dir", not_a_folder.string()}}),
            "error: reading " + not_a_folder.string());
  // The object itself is complete; the text after it is what makes the file invalid. The notes
  // file in the same folder causes no error.
  std::ofstream(folder / "list_1.json") << R"({"list":{"displayName":"Tasks"}} trailing)";
  const auto txns = txn_count();
  EXPECT_EQ(call("import_mstodo", {{"dir", folder.string()}}),
            "error: parsing " + (folder / "list_1.json").string());
  EXPECT_EQ(txn_count(), txns);
}

// Every import command follows the program's quit: once it is asked for, an import stops and
// leaves nothing of itself.
TEST_F(ImportCommandsTest, ImportsStopAtQuit) {
  ThreadGroup threads;
  services_.threads = &threads;
  // No thread was started, so even a wait of zero leaves none to report. From here on the group
  // counts as stopped.
  ASSERT_TRUE(threads.stop(std::chrono::milliseconds(0)).empty());
  const std::string stopped = "error: " + std::string(kStoppedAtQuit);
  read_google();
  // Being stopped, rather than told there is nothing to import, shows that the read still worked
  // and its lists were held.
  EXPECT_EQ(call_text("gtasks_import", R"({"rules":{},"done":true,"empty":true})"), stopped);
  ASSERT_TRUE(imports_.ms_todo.replace({SourceList{
      "Tasks", {Json{{"id", "m1"}, {"title", "Call Ann"}, {"status", "notStarted"}}}}}));
  EXPECT_EQ(call_text("mstodo_import", R"({"rules":{}})"), stopped);
  const auto folder = dir_ / "export";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "list_1.json")
      << R"({"list":{"displayName":"Tasks"},"tasks":[{"id":"t1","title":"Pay rent"}]})";
  EXPECT_EQ(call("import_mstodo", {{"dir", folder.string()}}), stopped);
  EXPECT_EQ(tasks(), 0);
  // Nothing else in this test writes, so the count can be compared with zero instead of an earlier
  // value.
  EXPECT_EQ(txn_count(), 0);
}

TEST_F(ImportCommandsTest, ArgumentsAreCheckedFirst) {
  // No lists are held here, yet the import cases answer about their arguments, so those are
  // checked before the held lists are looked at.
  const ArgumentCase cases[] = {
      {"gtasks_read", "{}",
       "invalid args `data` for command `gtasks_read`: command gtasks_read missing required key "
       "data"},
      {"gtasks_import", R"({"rules":[],"done":true,"empty":true})",
       "invalid args `rules` for command `gtasks_import`: invalid type: sequence, expected a map"},
      {"mstodo_import", "{}",
       "invalid args `rules` for command `mstodo_import`: command mstodo_import missing required "
       "key rules"},
      {"import_mstodo", R"({"dir":null})",
       "invalid args `dir` for command `import_mstodo`: invalid type: null, expected a string"},
  };
  expect_rejected_before_store(cases);
}

}  // namespace
}  // namespace brindo
