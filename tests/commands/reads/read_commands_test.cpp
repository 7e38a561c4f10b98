// The read commands through the real command table: the sidebar, lists, projects, a task's
// detail, the database path and the two one-time hand-overs.

#include <gtest/gtest.h>

#include <filesystem>

#include "commands/command_fixture.h"
#include "commands/json_rows.h"
#include "commands/store_access/store_line.h"
#include "commands/tapped_task.h"
#include "core/model/capture.h"
#include "core/model/complete.h"
#include "core/model/containers.h"
#include "core/model/context_tags.h"
#include "core/model/delete_item.h"
#include "core/model/synced_settings.h"
#include "core/model/task_detail.h"
#include "core/model/update_task.h"
#include "core/model/views.h"
#include "support/result_asserts.h"

namespace brindo {
namespace {

using ReadCommandsTest = testing::CommandFixture;

// Compares the answers of the read commands with exact JSON text or with what the model functions
// return for the same store. The data is set up through the model, so wakes_ stays at 0 however
// many reads follow. The day comes from the fixture's settable clock, which starts on 2024-03-05;
// a read follows that clock and not the machine's date. Some tests also look at the store's holder
// label, which stays empty as long as no command has entered the store. The last tests cover the
// one-place hand-over of a tapped id and the entries of the command table.
TEST_F(ReadCommandsTest, SidebarOfAFreshDatabase) {
  EXPECT_EQ(call("sidebar"),
            R"({"counts":{"inbox":0,"today":0,"next":0,"waiting":0,"scheduled":0,"someday":0,)"
            R"("reminders":0,"starred":0,"overdue":0},"contexts":[],"areas":[],"projects":[],)"
            R"("undo":null,"undo_id":null,"last_seq":0,"today":"2024-03-05","home":null,)"
            R"("reminders_show":{"today":false,"scheduled":false,"calendar":false}})");
  EXPECT_EQ(state_->last_txn_seq().load(), 0);
  EXPECT_EQ(wakes_, 0);
}

TEST_F(ReadCommandsTest, SidebarRowsUndoOfferAndStoredSettings) {
  const std::string context = *create_context(store(), "calls");
  const std::string area = *create_area(store(), "Home");
  const std::string project = *create_project(store(), "Garden", area);
  const std::string task = *capture(store(), "Phone Ann", Placement{.list = "next"});
  ASSERT_OK(set_context(store(), task, context, true));
  ASSERT_OK(set_home(store(), R"(["inbox"])", "Arrange Home"));
  ASSERT_OK(set_reminders_show(store(), RemindersShow{.today = true}));
  // Read before the sidebar call, directly from the newest transaction, so the id offered for undo
  // is checked against the table itself.
  const std::string undo_id =
      *store().conn.query_value<std::string>("SELECT id FROM txns ORDER BY seq DESC LIMIT 1");

  const Json info = call_json("sidebar");
  // The one open task carries this context, so its count is 1. Contexts and areas use the same row
  // shape as projects, with null or empty values in the fields that do not apply to them.
  EXPECT_EQ(
      json_compact(info["contexts"]),
      R"([{"id":")" + context +
          R"(","name":"@calls","open":1,"area_id":null,)"
          R"("status":null,"stalled":false,"created_at":"","completed_at":null,"icon":null}])");
  EXPECT_EQ(json_compact(info["areas"]),
            R"([{"id":")" + area +
                R"(","name":"Home","open":0,"area_id":null,"status":null,)"
                R"("stalled":false,"created_at":"","completed_at":null,"icon":null}])");
  // Stops here on an empty list, before the first element is used below.
  ASSERT_EQ(info["projects"].size(), 1u);
  EXPECT_EQ(info["projects"][0]["id"], project);
  EXPECT_EQ(info["projects"][0]["area_id"], area);
  EXPECT_EQ(info["projects"][0]["status"], "active");
  EXPECT_EQ(info["counts"]["next"], 1);
  EXPECT_EQ(info["undo"], "Show reminders on Today");
  EXPECT_EQ(info["undo_id"], undo_id);
  // The setup made seven changes, one transaction each: context, area, project, task, the task's
  // context, home and reminders.
  EXPECT_EQ(info["last_seq"], 7);
  EXPECT_EQ(info["home"], R"(["inbox"])");
  EXPECT_EQ(json_compact(info["reminders_show"]),
            R"({"today":true,"scheduled":false,"calendar":false})");
}

TEST_F(ReadCommandsTest, SidebarAfterUndoingTheOnlyChangeOffersNoUndo) {
  ASSERT_OK(capture(store(), "Buy milk", Placement{}));
  EXPECT_EQ(call_json("sidebar")["undo"], R"(Add "Buy milk")");
  // The reply is JSON, so the quotes inside the label come back escaped. The sidebar value above
  // is compared after parsing and has none of these escapes.
  EXPECT_EQ(call("undo"), R"("Add \"Buy milk\"")");
  const Json info = call_json("sidebar");
  EXPECT_EQ(info["undo"], nullptr);
  EXPECT_EQ(info["undo_id"], nullptr);
  // Undoing is a transaction too: the capture was 1 and its undo is 2. The number goes on rising
  // even though there is nothing left to undo.
  EXPECT_EQ(info["last_seq"], 2);
}

TEST_F(ReadCommandsTest, ListsAreTheModelsRowsForTheStateClocksDay) {
  const std::string milk = *capture(store(), "Buy milk", Placement{});
  const std::string bread = *capture(store(), "Buy bread", Placement{});
  const std::string rent = *capture(store(), "Pay rent", Placement{.list = "next"});
  ASSERT_OK(update_task(store(), rent, {{"due", Json("2024-03-06")}}));
  ASSERT_OK(complete(store(), bread));

  const Json inbox = call_json("view", Json{{"view", {{"kind", "inbox"}}}});
  // The model gets the day spelled out while the command has to find it from the clock, so equal
  // rows show that both used the same day.
  EXPECT_TRUE(
      json_equal(inbox, json_rows(*view(store(), View::of(ViewKind::Inbox), "2024-03-05"))));
  ASSERT_EQ(inbox.size(), 1u);
  EXPECT_EQ(inbox[0]["id"], milk);
  // Pins the number of members in a task row, so a field added to or dropped from the row must be
  // matched here.
  EXPECT_EQ(inbox[0].size(), 25u);
  // Compares the compact text, so the order of the members counts here as well.
  EXPECT_EQ(call("completed", Json{{"view", {{"kind", "inbox"}}}}),
            json_compact(json_rows(*completed(store(), View::of(ViewKind::Inbox), "2024-03-05"))));
  EXPECT_EQ(call_json("completed", Json{{"view", {{"kind", "inbox"}}}})[0]["id"], bread);
  // An id without a project is no error for a list; it simply has no rows.
  EXPECT_EQ(call("view", Json{{"view", {{"kind", "project"}, {"id", "none"}}}}), "[]");
  // The array form gives the kind first and its value second. "Buy milk" matches the search but is
  // still open, and the completed bread does not match, so the list is empty.
  EXPECT_EQ(call("completed", Json{{"view", Json::array({"search", "milk"})}}), "[]");

  // Rent falls due tomorrow: Today shows it once the state's clock has passed midnight.
  const Json today = Json{{"view", {{"kind", "today"}}}};
  // The clock starts at 13:27:09, and 10 hours 32 minutes later it is still the same day.
  wall_.set(kNowMs + 10 * 3600 * 1000 + 32 * 60 * 1000);  // 23:59:09
  EXPECT_EQ(call("view", today), "[]");
  // One minute more gives 00:00:09 on the 6th, the day the rent is due. Nothing was written in
  // between, so the changed list comes from the clock alone.
  wall_.advance(60 * 1000);
  EXPECT_EQ(call_json("view", today).size(), 1u);
  EXPECT_EQ(call_json("sidebar")["today"], "2024-03-06");
  EXPECT_EQ(wakes_, 0);
}

TEST_F(ReadCommandsTest, ViewArgumentErrorsComeBeforeTheStore) {
  struct Case {
    std::string_view command;
    Json args;
    std::string error;
  };
  const std::string kinds =
      "`inbox`, `today`, `next`, `waiting`, `scheduled`, `someday`, `reminders`, `starred`, "
      "`logbook`, `context`, `area`, `project`, `search`";
  // Both list commands read the view in the same way and differ only in the command named in the
  // message. An object may leave the id out for a kind that needs none, but the array form must
  // have two elements, so ["inbox"] fails on its length.
  const Case cases[] = {
      {"view", Json::object(),
       "invalid args `view` for command `view`: command view missing required key view"},
      {"completed", Json{{"view", nullptr}},
       "invalid args `view` for command `completed`: invalid type: null, expected adjacently "
       "tagged enum View"},
      {"view", Json{{"view", {{"kind", "overdue"}}}},
       "invalid args `view` for command `view`: unknown variant `overdue`, expected one of " +
           kinds},
      {"view", Json{{"view", {{"kind", "Inbox"}}}},
       "invalid args `view` for command `view`: unknown variant `Inbox`, expected one of " + kinds},
      {"completed", Json{{"view", {{"kind", "project"}}}},
       "invalid args `view` for command `completed`: missing field `id`"},
      {"view", Json{{"view", Json::array({"inbox"})}},
       "invalid args `view` for command `view`: invalid length 1, expected adjacently tagged "
       "enum View"},
      {"project", Json{{"id", 5}},
       "invalid args `id` for command `project`: invalid type: integer `5`, expected a string"},
      {"task", Json::object(),
       "invalid args `id` for command `task`: command task missing required key id"},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.command, c.args), "error: " + c.error);
  // Rejected before the store step: no holder label was ever written.
  EXPECT_EQ(state_->shared().holder().get(), "");
}

TEST_F(ReadCommandsTest, FinishedProjectsNewestFirstThenThoseWithoutATime) {
  const std::string active = *create_project(store(), "Active");
  const std::string spring = *create_project(store(), "Spring");
  const std::string dropped = *create_project(store(), "Dropped");
  const std::string winter = *create_project(store(), "Winter");
  const std::string someday = *create_project(store(), "Someday");
  const std::string undated = *create_project(store(), "Undated");
  // Sets status and time directly, so the times can differ from the fixture's clock and a finished
  // project can be left without one.
  const auto finish = [this](const std::string& id, const char* status, SqlArg at) {
    ASSERT_TRUE(store().conn.execute(
        "UPDATE projects SET status = ?2, completed_at = ?3 WHERE id = ?1", {id, status, at}));
  };
  finish(spring, "done", "2024-02-01T10:00:00Z");
  finish(dropped, "dropped", nullptr);
  finish(winter, "done", "2024-03-01T09:00:00Z");
  finish(someday, "someday", nullptr);
  finish(undated, "done", nullptr);
  // This one has a completion time but is still active. It must not be listed: the status decides,
  // not the time.
  finish(active, "active", "2024-03-04T09:00:00Z");

  const Json rows = call_json("finished_projects");
  std::vector<std::string> ids;
  for (const Json& row : rows) ids.push_back(row["id"]);
  // Spring, Dropped, Winter, Undated is project_rows' order (by sort): the two without a time
  // keep it.
  EXPECT_EQ(ids, (std::vector<std::string>{winter, spring, dropped, undated}));
  // The creation time is the fixture's clock, while the completion time is the one set above,
  // although it is earlier.
  EXPECT_EQ(json_compact(rows[0]), R"({"id":")" + winter +
                                       R"(","name":"Winter","open":0,"area_id":null,)"
                                       R"("status":"done","stalled":false,"created_at":)"
                                       R"("2024-03-05T13:27:09Z","completed_at":)"
                                       R"("2024-03-01T09:00:00Z","icon":null})");
  // The third row is the dropped project. A missing time is sent as null and not as an empty text.
  EXPECT_EQ(rows[2]["completed_at"], nullptr);
}

TEST_F(ReadCommandsTest, ProjectRecordEvenWhenDeleted) {
  const std::string area = *create_area(store(), "Home");
  const std::string project = *create_project(store(), "Garden", area);
  const std::string record = R"({"id":")" + project +
                             R"(","title":"Garden","notes":"","status":"active","area_id":")" +
                             area + R"(","due":null})";
  EXPECT_EQ(call("project", Json{{"id", project}}), record);
  // Deleting leaves the record readable by its id, with the same text as before. Only an id that
  // never had a row gives the error.
  ASSERT_OK(delete_item(store(), EntityKind::Project, project));
  EXPECT_EQ(call("project", Json{{"id", project}}), record);
  EXPECT_EQ(call("project", Json{{"id", "nope"}}), "error: Query returned no rows");
}

TEST_F(ReadCommandsTest, TaskDetailOrTheNoRowError) {
  const std::string task = *capture(store(), "Pack", Placement{});
  const Json detail = call_json("task", Json{{"id", task}});
  EXPECT_TRUE(json_equal(detail, to_json(*task_detail(store(), task))));
  // Counts the members of the whole detail; the task's own fields are nested below "row".
  EXPECT_EQ(detail.size(), 10u);
  EXPECT_EQ(detail["row"]["title"], "Pack");
  EXPECT_EQ(call("task", Json{{"id", "nope"}}), "error: Query returned no rows");
}

TEST_F(ReadCommandsTest, DbPathIsTheOpenFile) {
  const Json path = call_json("db_path");
  // Must hold before the text is taken out as a string below.
  ASSERT_TRUE(path.is_string());
  EXPECT_EQ(std::filesystem::path(path.get<std::string>()),
            std::filesystem::weakly_canonical(dir_ / "brindo.db"));
}

TEST_F(ReadCommandsTest, TakeTappedHandsTheIdOverOnce) {
  EXPECT_EQ(call("take_tapped"), "null");
  // Stands in for a tap: the id waits in the slot until it is asked for. The first take returns it
  // and empties the slot, so the next one answers null.
  tapped_.keep("t1");
  EXPECT_EQ(call("take_tapped"), R"("t1")");
  EXPECT_EQ(call("take_tapped"), "null");
  EXPECT_EQ(call("take_shared"), "null");
  // Neither touches the store.
  EXPECT_EQ(state_->shared().holder().get(), "");

  // Without the slot the command answers with an error, which stays distinct from the null of an
  // empty slot. This comes last because the services stay changed for the rest of the test.
  services_.tapped = nullptr;
  EXPECT_EQ(call("take_tapped"), "error: state not managed for field `s` on command `take_tapped`");
}

TEST(TappedTask, KeepReplacesAnIdNotTakenYet) {
  TappedTask tapped;
  tapped.keep("a");
  // There is one place and no queue, so "a" is lost as soon as "b" arrives.
  tapped.keep("b");
  EXPECT_EQ(tapped.take(), "b");
  EXPECT_EQ(tapped.take(), std::nullopt);
}

TEST(ReadCommandTable, NamesRunsAndLabelNumbers) {
  const CommandRouter router = build_command_router();
  struct Entry {
    std::string_view name;
    int line;
  };
  // The two take commands have 0, in keeping with their never entering the store.
  const Entry entries[] = {
      {"sidebar", store_line::kSidebar},
      {"view", 332},
      {"completed", 337},
      {"finished_projects", 415},
      {"project", 487},
      {"task", 342},
      {"db_path", 1385},
      {"take_tapped", 0},
      {"take_shared", 0},
  };
  for (const Entry& e : entries) {
    const CommandDescriptor* d = router.find(e.name);
    // An unknown name gives a null pointer, so the test ends here instead of reading through it.
    ASSERT_NE(d, nullptr) << e.name;
    EXPECT_EQ(d->run, CommandRun::Worker) << e.name;
    EXPECT_EQ(d->store_line, e.line) << e.name;
  }
}

}  // namespace
}  // namespace brindo
