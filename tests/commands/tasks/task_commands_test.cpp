// The task and step commands through the router, as the page calls them: what each answers,
// which operation it runs with which arguments, and the argument errors before any store use.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "commands/command_fixture.h"
#include "commands/store_access/store_line.h"
#include "core/model/capture.h"
#include "core/model/containers.h"
#include "core/model/steps.h"

namespace brindo {
namespace {

// Ids are made at run time, so the tests write their arguments as fixed JSON text with "$name"
// marks and keep the ids under those names in ids_. A name must be in ids_ before a call uses it:
// with_ids leaves an unknown mark as it is, and the command would get the mark itself as an id.
// call() replaces the marks and passes the parsed JSON on to the base fixture, while cell(),
// count(), placement_of() and tagged() read the database directly, past the commands under test.
class TaskCommandsTest : public testing::CommandFixture {
 protected:
  // A project $P, an area $R and a context $C.
  void add_containers() {
    // The operations are called on the store itself, past the router, so wakes_ does not count
    // them.
    ids_["P"] = *create_project(store(), "Garden");
    ids_["R"] = *create_area(store(), "Home");
    ids_["C"] = *create_context(store(), "Phone");
  }

  // The reply as the page receives it, for `args` as JSON text in which every "$name" is
  // replaced by the id kept under that name.
  std::string call(std::string_view name, std::string args) {
    // The ids go in before the text is parsed, so a mark can stand inside any JSON string, however
    // deep.
    return CommandFixture::call(name, *parse_json(with_ids(std::move(args))));
  }

  // `text` with every "$name" replaced by the id kept under that name (longer names first, so
  // that "$S2" is not read as "$S").
  std::string with_ids(std::string text) const {
    // A map keeps its names sorted, and a name sorts before any longer name that begins with it.
    // Walking backwards therefore meets "S2" before "S"; the other way round, "$S2" would become
    // the id of S followed by a 2.
    for (auto it = ids_.rbegin(); it != ids_.rend(); ++it) {
      const auto& [var, id] = *it;
      // The search starts again from the beginning after each replacement, which ends because an
      // id does not contain the mark it replaces.
      for (std::size_t at; (at = text.find("$" + var)) != std::string::npos;)
        text.replace(at, var.size() + 1, id);
    }
    return text;
  }

  // The first column of the one row of `sql`, "NULL" for null.
  std::string cell(std::string_view sql, SqlArgs args = {}) {
    // The optional keeps a null column apart from a failed query. A missing row comes back as
    // "error: ..." and shows up in the failed comparison instead of ending the test.
    auto v = store().conn.query_value<std::optional<std::string>>(sql, args);
    if (!v) return "error: " + v.error().message();
    return v->value_or("NULL");
  }
  std::int64_t count(std::string_view sql, SqlArgs args = {}) {
    // The result is used without a check, so the query has to give one row with a number in it, as
    // count(*) does even for an empty table.
    return *store().conn.query_value<std::int64_t>(sql, args);
  }
  // list | my_day | project_id | area_id of a task.
  std::string placement_of(const std::string& task) {
    // In SQL, joining text with a null gives null, so the columns that may be null are turned into
    // "-" first. A task in the inbox with nothing else set reads "inbox|-|-|-".
    return cell(
        "SELECT list || '|' || coalesce(my_day, '-') || '|' || coalesce(project_id, '-') || '|' "
        "|| coalesce(area_id, '-') FROM tasks WHERE id = ?1",
        {task});
  }
  bool tagged(const std::string& task, const std::string& context) {
    // Rows marked as deleted are left out, so a tag that was taken off again does not count.
    // Comparing with 1 also fails if the same tag is live twice.
    return count(
               "SELECT count(*) FROM task_contexts WHERE task_id = ?1 AND context_id = ?2 "
               "AND deleted = 0",
               {task, context}) == 1;
  }

  // Keyed by the name without its "$".
  std::map<std::string, std::string> ids_;
};

TEST_F(TaskCommandsTest, EachCommandRunsItsOperationAndAnswersNullOrTheNewId) {
  ids_["P"] = *create_project(store(), "Holiday");
  ids_["C"] = *create_context(store(), "Errands");
  // Taken after the project and the context were created directly, so that the total at the end
  // counts the commands of the table alone.
  const std::int64_t before = txn_count();

  struct Step {
    std::string command;
    std::string args;
    // "null", or the table in which the answered id names a new live row, kept as `keep`.
    std::string answer;
    std::string keep;
    std::string label;
  };
  // The rows form one story and depend on their order, since a row can use ids that earlier rows
  // kept. Step S of task A becomes task T and later goes back into A as a step; B is then attached
  // to A, and A becomes a project last, after which nothing uses it as a task. A label quotes the
  // title as it was before the change: the rename says "Pack bags", and the rows after it "Pack
  // the bags". S2 beside S also exercises the order in which with_ids replaces names.
  const std::vector<Step> steps = {
      {"capture", R"({"title":"Pack bags"})", "tasks", "A", R"(Add "Pack bags")"},
      {"capture", R"({"title":"Trip","placement":{"project_id":"$P"}})", "tasks", "B",
       R"(Add "Trip")"},
      {"capture", R"({"title":"Old idea"})", "tasks", "D", R"(Add "Old idea")"},
      {"update_task", R"({"id":"$A","changes":{"title":"Pack the bags"}})", "null", "",
       R"(Rename "Pack bags")"},
      {"add_step", R"({"taskId":"$A","title":"Socks"})", "steps", "S", R"(Add step "Socks")"},
      {"update_step", R"({"id":"$S","done":true})", "null", "", R"(Check step "Socks")"},
      {"set_context", R"({"taskId":"$A","contextId":"$C","on":true})", "null", "",
       R"(Tag "Pack the bags" @Errands)"},
      {"set_context", R"({"taskId":"$A","contextId":"$C","on":false})", "null", "",
       R"(Untag "Pack the bags" @Errands)"},
      {"move_task", R"({"id":"$A","target":{"kind":"project","id":"$P"}})", "null", "",
       R"(Move "Pack the bags" to project "Holiday")"},
      {"complete", R"({"id":"$A"})", "null", "", R"(Complete "Pack the bags")"},
      {"reopen", R"({"id":"$A"})", "null", "", R"(Reopen "Pack the bags")"},
      {"step_to_task", R"({"id":"$S"})", "tasks", "T", R"(Make step "Socks" a task)"},
      {"add_step", R"({"taskId":"$A","title":"Shoes"})", "steps", "S2", R"(Add step "Shoes")"},
      {"delete_step", R"({"id":"$S2"})", "null", "", R"(Delete step "Shoes")"},
      {"delete_task", R"({"id":"$D"})", "null", "", R"(Delete "Old idea")"},
      {"task_into", R"({"id":"$T","target":"$A"})", "null", "",
       R"(Make "Socks" a step of "Pack the bags")"},
      {"attach_into", R"({"taskId":"$B","targetId":"$A"})", "null", "",
       R"(Attach "Trip" to "Pack the bags")"},
      {"task_to_project", R"({"id":"$A"})", "projects", "Q", R"(Make "Pack the bags" a project)"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.command + " " + s.args);
    const std::string reply = call(s.command, s.args);
    if (s.answer == "null") {
      EXPECT_EQ(reply, "null");
    } else {
      // The reply is JSON text, so a new id arrives in quotes and has to be parsed before it can
      // be compared or kept.
      const Json id = *parse_json(reply);
      ASSERT_TRUE(id.is_string()) << reply;
      ids_[s.keep] = id.get<std::string>();
      // A table name cannot be bound as an SQL parameter, so it is joined into the text from the
      // fixed table above; the id is bound.
      EXPECT_EQ(count("SELECT count(*) FROM " + s.answer + " WHERE id = ?1 AND deleted = 0",
                      {ids_[s.keep]}),
                1);
    }
    EXPECT_EQ(newest_txn_label(), s.label);
  }
  // One transaction and one wake per command, even for those that touch several rows, such as
  // turning a task with steps into a project. With 18 rows in the table, both numbers grow by 18.
  EXPECT_EQ(txn_count(), before + static_cast<std::int64_t>(steps.size()));
  EXPECT_EQ(wakes_, static_cast<int>(steps.size()));
  // The published number must match the newest transaction in the database after the last command.
  EXPECT_EQ(state_->last_txn_seq().load(), count("SELECT max(seq) FROM txns"));
}

TEST_F(TaskCommandsTest, EveryCommandOfTheFamilyIsAWorkerWithItsStoreLabel) {
  const std::pair<std::string_view, int> commands[] = {
      {"capture", store_line::kCapture},         {"update_task", store_line::kUpdateTask},
      {"complete", store_line::kComplete},       {"reopen", store_line::kReopen},
      {"move_task", store_line::kMoveTask},      {"delete_task", store_line::kDeleteTask},
      {"set_context", store_line::kSetContext},  {"add_step", store_line::kAddStep},
      {"update_step", store_line::kUpdateStep},  {"delete_step", store_line::kDeleteStep},
      {"step_to_task", store_line::kStepToTask}, {"task_to_project", store_line::kTaskToProject},
      {"task_into", store_line::kTaskInto},      {"attach_into", store_line::kAttachInto},
  };
  for (const auto& [name, line] : commands) {
    // An unknown name gives a null pointer, so the ASSERT has to come before the fields are read.
    const CommandDescriptor* d = router_.find(name);
    ASSERT_NE(d, nullptr) << name;
    EXPECT_EQ(d->run, CommandRun::Worker) << name;
    EXPECT_EQ(d->store_line, line) << name;
  }
  // The loop compares constants by name and would not notice if the value of one changed. This
  // pins one of them to its number, the kind of number that the slow log prints as "command at
  // line ...".
  EXPECT_EQ(router_.find("attach_into")->store_line, 1275);
}

// Every argument failure rejects the call before the store is taken: no holder label, no
// transaction, no wake-up.
TEST_F(TaskCommandsTest, BadArgumentsAreRejectedBeforeTheStore) {
  // The message lists the kinds in this fixed order, and two cases below share the text.
  const std::string target_kinds =
      "`inbox`, `next`, `waiting`, `someday`, `reminders`, `today`, `project`, `area`, "
      "`context`";
  // Command, arguments and the message without the "error: " that the reply puts before it. A
  // required key that is absent is "missing", while one that is null or of another type is an
  // "invalid type". Keys and kinds must match exactly: "task_id" does not stand for "taskId", nor
  // "Inbox" for "inbox". A project target needs an id, and a "next" target refuses one. Ids such
  // as "t" name no row, yet no message says so, because the arguments fail before anything is
  // looked up.
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"capture", R"({"placement":{}})",
       "invalid args `title` for command `capture`: command capture missing required key title"},
      {"capture", R"({"title":7})",
       "invalid args `title` for command `capture`: invalid type: integer `7`, expected a string"},
      {"capture", R"({"title":"x","placement":{"list":5}})",
       "invalid args `placement` for command `capture`: invalid type: integer `5`, expected a "
       "string"},
      {"capture", R"({"title":"x","placement":"inbox"})",
       "invalid args `placement` for command `capture`: invalid type: string \"inbox\", expected "
       "struct Placement"},
      {"update_task", R"({"changes":{}})",
       "invalid args `id` for command `update_task`: command update_task missing required key id"},
      {"update_task", R"({"id":"t","changes":[]})",
       "invalid args `changes` for command `update_task`: invalid type: sequence, expected a map"},
      {"update_task", R"({"id":"t","changes":null})",
       "invalid args `changes` for command `update_task`: invalid type: null, expected a map"},
      {"complete", "{}",
       "invalid args `id` for command `complete`: command complete missing required key id"},
      {"complete", R"({"id":5})",
       "invalid args `id` for command `complete`: invalid type: integer `5`, expected a string"},
      {"complete", R"({"id":"t","occurrence":"2024-03-10"})",
       "invalid args `occurrence` for command `complete`: invalid type: string \"2024-03-10\", "
       "expected struct SeenOccurrence"},
      {"complete", R"({"id":"t","occurrence":{"due":1}})",
       "invalid args `occurrence` for command `complete`: invalid type: integer `1`, expected a "
       "string"},
      {"reopen", R"({"id":true})",
       "invalid args `id` for command `reopen`: invalid type: boolean `true`, expected a string"},
      {"move_task", R"({"id":"t"})",
       "invalid args `target` for command `move_task`: command move_task missing required key "
       "target"},
      {"move_task", R"({"id":"t","target":{"kind":"scheduled"}})",
       "invalid args `target` for command `move_task`: unknown variant `scheduled`, expected one "
       "of " +
           target_kinds},
      {"move_task", R"({"id":"t","target":{"kind":"Inbox"}})",
       "invalid args `target` for command `move_task`: unknown variant `Inbox`, expected one of " +
           target_kinds},
      {"move_task", R"({"id":"t","target":{"kind":"project"}})",
       "invalid args `target` for command `move_task`: missing field `id`"},
      {"move_task", R"({"id":"t","target":{"kind":"next","id":"x"}})",
       "invalid args `target` for command `move_task`: invalid type: string \"x\", expected unit"},
      {"move_task", R"({"id":"t","target":"today"})",
       "invalid args `target` for command `move_task`: invalid type: string \"today\", expected "
       "adjacently tagged enum Target"},
      {"delete_task", R"({"taskId":"t"})",
       "invalid args `id` for command `delete_task`: command delete_task missing required key id"},
      {"set_context", R"({"contextId":"c","on":true})",
       "invalid args `taskId` for command `set_context`: command set_context missing required "
       "key taskId"},
      {"set_context", R"({"taskId":"t","contextId":"c","on":"true"})",
       "invalid args `on` for command `set_context`: invalid type: string \"true\", expected a "
       "boolean"},
      {"set_context", R"({"taskId":"t","contextId":"c","on":null})",
       "invalid args `on` for command `set_context`: invalid type: null, expected a boolean"},
      {"add_step", R"({"task_id":"t","title":"x"})",
       "invalid args `taskId` for command `add_step`: command add_step missing required key "
       "taskId"},
      {"update_step", R"({"id":"s","title":3})",
       "invalid args `title` for command `update_step`: invalid type: integer `3`, expected a "
       "string"},
      {"update_step", R"({"id":"s","done":"yes"})",
       "invalid args `done` for command `update_step`: invalid type: string \"yes\", expected a "
       "boolean"},
      {"delete_step", "{}",
       "invalid args `id` for command `delete_step`: command delete_step missing required key id"},
      {"step_to_task", R"({"id":[]})",
       "invalid args `id` for command `step_to_task`: invalid type: sequence, expected a string"},
      {"task_to_project", "{}",
       "invalid args `id` for command `task_to_project`: command task_to_project missing "
       "required key id"},
      {"task_into", R"({"id":"a","target":{"kind":"inbox"}})",
       "invalid args `target` for command `task_into`: invalid type: map, expected a string"},
      {"attach_into", R"({"taskId":"a"})",
       "invalid args `targetId` for command `attach_into`: command attach_into missing required "
       "key targetId"},
  };
  for (const auto& [command, args, error] : cases)
    EXPECT_EQ(call(command, args), "error: " + error) << command << " " << args;

  // call() can send JSON alone, so the router is run directly here. A payload of bytes has no
  // named keys, and its message differs from the one for a missing key.
  auto bytes = router_.run(services_, "complete", CommandPayload(CommandBytes{1, 2}));
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error().message(),
            "invalid args `id` for command `complete`: command complete expected a value for key "
            "id but the IPC call used a bytes payload");

  // A command that takes the store leaves "a command" as the holder. The label still being empty
  // after all these calls shows that none of them got that far.
  EXPECT_EQ(state_->shared().holder().get(), "");
  EXPECT_EQ(txn_count(), 0);
  EXPECT_EQ(wakes_, 0);
}

// The page names the occurrence it ticked: a second call for it answers that nothing was
// completed, stores nothing and wakes no sync.
TEST_F(TaskCommandsTest, CompleteWithTheOccurrenceSeenCompletesItOnce) {
  // T has no due date and does not repeat; D is made to repeat daily below, so that completing it
  // moves its due date on instead of ending it.
  ids_["T"] = *capture(store(), "Water plants", Placement{});
  ids_["D"] = *capture(store(), "Stretch", Placement{});
  // The recurrence is itself JSON kept as text, hence the escaped quotes inside the string. The
  // two literals are joined into one argument text.
  ASSERT_EQ(call("update_task", R"({"id":"$D","changes":{"due":"2024-03-10",)"
                                R"("recurrence":"{\"kind\":\"daily\",\"interval\":1}"}})"),
            "null");
  // The calls build on one another. An occurrence of {} means the same as a null due date, so the
  // second call for T names what is already completed. The first call for D moves it from 10 to 11
  // March, and the repeat, still naming the 10th, no longer matches and changes nothing. The last
  // call gives no occurrence: it completes whatever is current, moves D on to 12 March and answers
  // plain null.
  const std::tuple<std::string, std::string> cases[] = {
      {R"({"id":"$T","occurrence":{}})", R"({"completed":true})"},
      {R"({"id":"$T","occurrence":{"due":null}})", R"({"completed":false})"},
      {R"({"id":"$D","occurrence":{"due":"2024-03-10"}})", R"({"completed":true})"},
      {R"({"id":"$D","occurrence":{"due":"2024-03-10"}})", R"({"completed":false})"},
      {R"({"id":"$D","occurrence":null})", "null"},
  };
  // Setting the recurrence went through a command and has already woken the sync, so the count
  // starts here.
  const int woken = wakes_;
  for (const auto& [args, reply] : cases) EXPECT_EQ(call("complete", args), reply) << args;
  EXPECT_EQ(cell("SELECT due FROM tasks WHERE id = ?1", {ids_["D"]}), "2024-03-12");
  // Three of the five calls completed something: T once and D twice.
  EXPECT_EQ(wakes_, woken + 3);
}

TEST_F(TaskCommandsTest, CaptureWithoutAPlacementLandsInTheInbox) {
  // A placement that is absent, null or without any field means the same thing.
  for (const std::string args : {R"({"title":"One"})", R"({"title":"Two","placement":null})",
                                 R"({"title":"Three","placement":{}})"}) {
    const std::string reply = call("capture", args);
    const Json id = *parse_json(reply);
    ASSERT_TRUE(id.is_string()) << args << ": " << reply;
    EXPECT_EQ(placement_of(id.get<std::string>()), "inbox|-|-|-") << args;
  }
  EXPECT_EQ(wakes_, 3);
}

TEST_F(TaskCommandsTest, CapturePlacesTheTaskWhereThePlacementSays) {
  add_containers();
  // A task placed without a list goes to "next", unlike one with an empty placement, which stays
  // in the inbox. A null field counts as absent and an unknown key such as "other" is ignored. The
  // placement may also be an array read by position, with the area third and the day fifth, so the
  // last case sets both.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"list":"someday"})", "someday|-|-|-"},
      {R"({"list":"next","my_day":null})", "next|-|-|-"},
      {R"({"my_day":"2024-03-05"})", "next|2024-03-05|-|-"},
      {R"({"project_id":"$P"})", "next|-|$P|-"},
      {R"({"area_id":"$R"})", "next|-|-|$R"},
      {R"({"context_id":"$C","other":1})", "next|-|-|-"},
      {R"([null,null,"$R",null,"2024-03-06"])", "next|2024-03-06|-|$R"},
  };
  for (const auto& [placement, expected] : cases) {
    const Json id =
        *parse_json(call("capture", R"({"title":"Task","placement":)" + placement + "}"));
    ASSERT_TRUE(id.is_string()) << placement;
    // The expected text goes through with_ids as well, because placement_of returns the real ids.
    EXPECT_EQ(placement_of(id.get<std::string>()), with_ids(expected)) << placement;
  }
  // placement_of does not show contexts, so the tag is checked apart. One case above names a
  // context, so the table holds a single live row to read the task from.
  EXPECT_TRUE(tagged(
      *store().conn.query_value<std::string>("SELECT task_id FROM task_contexts WHERE deleted = 0"),
      ids_["C"]));
}

// A page that ended before its capture's answer came sends the capture again under the id it
// chose at the Enter: the task is stored once, as one undo step, and the second call answers as
// the first did.
TEST_F(TaskCommandsTest, ACaptureSentTwiceUnderOneIdStoresOneTask) {
  const std::string id = "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0";
  const std::string args =
      R"({"title":"Buy milk","placement":{"list":"someday"},"id":")" + id + R"("})";
  EXPECT_EQ(call("capture", args), "\"" + id + "\"");
  EXPECT_EQ(call("capture", args), "\"" + id + "\"");
  // Deleted rows are counted too, so a second copy that was stored and then removed would still be
  // noticed.
  EXPECT_EQ(count("SELECT count(*) FROM tasks"), 1);
  EXPECT_EQ(placement_of(id), "someday|-|-|-");
  EXPECT_EQ(cell("SELECT label FROM txns"), R"(Add "Buy milk")");
  // The repeated call answers with the id but adds no transaction, and so it wakes no sync either.
  EXPECT_EQ(txn_count(), 1);
  EXPECT_EQ(wakes_, 1);

  // Undone, it stays undone when the late copy arrives after the undo.
  EXPECT_EQ(call("undo", "{}"), R"("Add \"Buy milk\"")");
  // The undo marks the row as deleted but keeps it, so its id is still found. The late copy is
  // answered like the first and does not bring the task back.
  EXPECT_EQ(call("capture", args), "\"" + id + "\"");
  EXPECT_EQ(count("SELECT count(*) FROM tasks WHERE deleted = 0"), 0);

  // Another id is another task.
  EXPECT_EQ(call("capture", R"({"title":"Buy milk","id":"0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f1"})"),
            R"("0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f1")");
  // The new id differs from the first in its last digit alone, and the same title does not matter:
  // what makes a capture a repeat is the id.
  EXPECT_EQ(count("SELECT count(*) FROM tasks WHERE deleted = 0"), 1);
}

TEST_F(TaskCommandsTest, ACaptureIdOtherThanAUuidIsRefusedBeforeTheStore) {
  const std::string reason =
      "error: invalid args `id` for command `capture`: a new task's id must be a lower-case UUID";
  // An empty id is refused and not taken as absent. The others are a short text, a UUID in
  // capitals, one with more text after it, one with an underscore for a hyphen, and a plain word.
  for (const std::string id :
       {"", "x", "0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0", "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0:ctx",
        "0f1e2d3c_4b5a-4968-8776-a5b4c3d2e1f0", "home"})
    EXPECT_EQ(call("capture", R"({"title":"x","id":")" + id + R"("})"), reason) << id;
  // The type is checked before the form, so a number gets the general type message and not the one
  // about UUIDs.
  EXPECT_EQ(call("capture", R"({"title":"x","id":7})"),
            "error: invalid args `id` for command `capture`: invalid type: integer `7`, expected "
            "a string");
  EXPECT_EQ(count("SELECT count(*) FROM tasks"), 0);
}

// Ids of every kind come from one space: a capture under the id of an area, a project, a
// context or a step would give a task that the references to that row also find.
TEST_F(TaskCommandsTest, ACaptureUnderTheIdOfARowOfAnotherKindIsRefused) {
  add_containers();
  // A task is needed to own the step, so one row in tasks is expected at the end.
  ids_["T"] = *capture(store(), "Pack", Placement{});
  ids_["S"] = *add_step(store(), ids_["T"], "Socks");
  const auto txns = txn_count();
  const int woken = wakes_;
  // The ids come from the store, so they pass the check of their form, and the refusal comes from
  // finding the row they name. The second text is the kind as the message spells it.
  const std::pair<std::string, std::string> cases[] = {
      {"R", "area"}, {"P", "project"}, {"C", "context"}, {"S", "step"}};
  for (const auto& [name, kind] : cases) {
    EXPECT_EQ(call("capture", R"({"title":"x","id":"$)" + name + R"("})"),
              "error: id " + ids_[name] + " names an existing " + kind)
        << kind;
  }
  EXPECT_EQ(count("SELECT count(*) FROM tasks"), 1);
  // The store was reached this time, unlike with a malformed id, yet a refusal must leave no
  // transaction behind.
  EXPECT_EQ(txn_count(), txns);
  EXPECT_EQ(wakes_, woken);
}

TEST_F(TaskCommandsTest, CaptureRefusalsStoreNothingAndWakeNothing) {
  // A title of nothing but white space counts as empty.
  EXPECT_EQ(call("capture", R"({"title":" \t "})"), "error: empty title");
  // "today" is a target of move_task but not a list that a task can be stored under.
  EXPECT_EQ(call("capture", R"({"title":"x","placement":{"list":"today"}})"),
            "error: unknown list today");
  EXPECT_EQ(count("SELECT count(*) FROM tasks"), 0);
  EXPECT_EQ(txn_count(), 0);
  EXPECT_EQ(wakes_, 0);
  EXPECT_EQ(state_->last_txn_seq().load(), 0);
}

TEST_F(TaskCommandsTest, MoveTaskGoesToTheTargetItReads) {
  add_containers();
  // A target can also be an array of kind and id, read by position, and a null id counts as none.
  // "today" keeps the task in its list, here the inbox, and sets its day to the fixture's date. A
  // project, an area or a context takes the task out of the inbox into "next".
  const std::pair<std::string, std::string> cases[] = {
      {R"({"kind":"waiting"})", "waiting|-|-|-"},
      {R"(["someday",null])", "someday|-|-|-"},
      {R"({"kind":"today","id":null})", "inbox|2024-03-05|-|-"},
      {R"({"kind":"project","id":"$P"})", "next|-|$P|-"},
      {R"(["area","$R"])", "next|-|-|$R"},
      {R"({"kind":"context","id":"$C"})", "next|-|-|-"},
  };
  for (const auto& [target, expected] : cases) {
    // A new inbox task for each case, so that the placement left by one target does not show in
    // the next.
    ids_["T"] = *capture(store(), "Task", Placement{});
    EXPECT_EQ(call("move_task", R"({"id":"$T","target":)" + target + "}"), "null") << target;
    EXPECT_EQ(placement_of(ids_["T"]), with_ids(expected)) << target;
  }
  // T is now the task of the last case, so the context target has to stay at the end of the table.
  EXPECT_TRUE(tagged(ids_["T"], ids_["C"]));
}

TEST_F(TaskCommandsTest, UpdateTaskMeetsTheChangesInNameOrderAndWritesNothingOnARefusal) {
  ids_["T"] = *capture(store(), "Plan", Placement{});
  const std::int64_t before = txn_count();
  // Sent with the later name first: the edit meets aaa_bogus before title and zzz_bogus.
  EXPECT_EQ(call("update_task", R"({"id":"$T","changes":)"
                                R"({"zzz_bogus":1,"title":"New","aaa_bogus":2,"important":true}})"),
            "error: task field aaa_bogus is not editable");
  EXPECT_EQ(call("update_task", R"({"id":"$T","changes":{"list":"today"}})"),
            "error: unknown list today");
  // The refused edit also carried a valid new title. It must not be stored: an edit is applied as
  // a whole or not at all.
  EXPECT_EQ(cell("SELECT title FROM tasks WHERE id = ?1", {ids_["T"]}), "Plan");
  EXPECT_EQ(txn_count(), before);

  EXPECT_EQ(call("update_task", R"({"id":"$T","changes":{"title":"New","important":true}})"),
            "null");
  EXPECT_EQ(cell("SELECT title || '|' || important FROM tasks WHERE id = ?1", {ids_["T"]}),
            "New|1");
  // Two changed fields give the label "Edit" with the old title; a change of the title alone is
  // labelled "Rename".
  EXPECT_EQ(newest_txn_label(), R"(Edit "Plan")");
}

TEST_F(TaskCommandsTest, StepCommandsTakeOptionalArgumentsAsGivenOrNot) {
  ids_["T"] = *capture(store(), "Pack", Placement{});
  ids_["S"] = *add_step(store(), ids_["T"], "Socks");
  const std::int64_t before = txn_count();

  // Without a title or a done flag there is nothing to change. The call still succeeds, but
  // records no transaction and wakes nothing. A null argument counts as absent here, while
  // set_context refuses a null "on".
  EXPECT_EQ(call("update_step", R"({"id":"$S"})"), "null");
  EXPECT_EQ(call("update_step", R"({"id":"$S","title":null,"done":null})"), "null");
  EXPECT_EQ(txn_count(), before);
  EXPECT_EQ(wakes_, 0);

  // The null done flag leaves the step unchecked while its title changes.
  EXPECT_EQ(call("update_step", R"({"id":"$S","done":null,"title":"Wool socks"})"), "null");
  EXPECT_EQ(
      cell("SELECT title || '|' || coalesce(done_at, '-') FROM steps WHERE id = ?1", {ids_["S"]}),
      "Wool socks|-");
  // A new title and a tick in one call make one transaction, not two.
  EXPECT_EQ(call("update_step", R"({"id":"$S","title":"Socks","done":true})"), "null");
  EXPECT_EQ(count("SELECT count(*) FROM steps WHERE id = ?1 AND title = 'Socks' AND done_at "
                  "IS NOT NULL",
                  {ids_["S"]}),
            1);
  // The two calls that changed something count; the two empty ones do not.
  EXPECT_EQ(txn_count(), before + 2);
}

// The operations' own refusals reach the page as their message; nothing is stored and the
// sync loop is not woken.
TEST_F(TaskCommandsTest, RefusalsOfTheOperationsReachThePageUnchanged) {
  ids_["T"] = *capture(store(), "Pack", Placement{});
  ids_["C"] = *create_context(store(), "Phone");
  // In this test "$R" is a repeating task, needed for the refusal to turn it into a step, and not
  // an area.
  ids_["R"] = *capture(store(), "Water plants", Placement{});
  ASSERT_EQ(call("update_task",
                 R"({"id":"$R","changes":{"recurrence":"{\"kind\":\"daily\",\"interval\":1}"}})"),
            "null");
  // Both counts are taken after the setup, whose update_task is a command and has itself recorded
  // a transaction and woken the sync.
  const std::int64_t before = txn_count();
  const int woken = wakes_;

  // The first case is no refusal: taking off a tag that was not there answers null and changes
  // nothing. An id without a row is an error even when an occurrence is sent, not an answer that
  // nothing was completed. For step_to_task the message is the one of the query itself, which does
  // not name the step.
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"set_context", R"({"taskId":"$T","contextId":"$C","on":false})", "null"},
      {"task_into", R"({"id":"$T","target":"$T"})", "error: a task can't go inside itself"},
      {"task_into", R"({"id":"$R","target":"$T"})",
       R"(error: "Water plants" repeats, and a step can't repeat)"},
      {"attach_into", R"({"taskId":"$T","targetId":"$T"})", "error: that is the same task"},
      {"delete_task", R"({"id":"nope"})", "error: task nope does not exist"},
      {"delete_step", R"({"id":"nope"})", "error: step nope does not exist"},
      {"complete", R"({"id":"nope"})", "error: task nope does not exist"},
      {"complete", R"({"id":"nope","occurrence":{"due":null}})", "error: task nope does not exist"},
      {"step_to_task", R"({"id":"nope"})", "error: Query returned no rows"},
      {"update_task", R"({"id":"$T","changes":{"assignee":"xyz"}})", "error: bad assignee"},
  };
  for (const auto& [command, args, reply] : cases)
    EXPECT_EQ(call(command, args), reply) << command << " " << args;
  // Checked once after the loop, so these hold for all the cases together; a stray write in one of
  // them would show here, though not which one made it.
  EXPECT_EQ(txn_count(), before);
  EXPECT_EQ(wakes_, woken);
}

}  // namespace
}  // namespace brindo
