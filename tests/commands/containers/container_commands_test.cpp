// create_area, create_context, create_project, update_project, rename, delete_item and
// project_into through the command table, as the page calls them.

#include <gtest/gtest.h>

#include <string>

#include "commands/command_fixture.h"
#include "core/model/capture.h"
#include "core/model/complete.h"
#include "core/model/context_tags.h"
#include "core/store/txn.h"
#include "support/result_asserts.h"

namespace brindo {
namespace {

// Calls the container commands with JSON text and checks each one three ways: the reply, the
// fields left in the store, and the transaction log. Refusals are tested by taking the transaction
// count first and comparing it afterwards, so a command that fails halfway through a write would
// show. The label that undo answers tells which transaction was newest and how it was worded. The
// helpers read the store directly instead of through a command, so a wrong reply cannot hide a
// wrong row.
class ContainerCommandsTest : public testing::CommandFixture {
 protected:
  // Gives the value as JSON, so text, numbers and null can all be compared the same way. It
  // answers for deleted items too, which the delete tests rely on.
  Json field(EntityKind kind, const std::string& id, std::string_view name) {
    return *get_field(store(), kind, id, name);
  }
  // The query must have exactly one placeholder, which takes the id.
  std::int64_t count(std::string_view sql, const std::string& id) {
    return *store().conn.query_value<std::int64_t>(sql, {id});
  }
  // Gives a complete JSON string with its quotes and escapes, so callers splice it into an
  // argument object without adding quotes of their own.
  static std::string quoted(std::string_view text) { return json_compact(Json(text)); }
};

TEST_F(ContainerCommandsTest, CreateContextPutsAnAtInFrontAndRefusesABlankName) {
  struct Case {
    std::string_view typed;
    std::string_view stored;
  };
  // A missing @ is added, one already typed is not doubled, and outer spaces go before the @ is
  // put on: "  errands " becomes "@errands", not "@  errands".
  for (const Case c :
       {Case{"phone", "@phone"}, Case{"@phone", "@phone"}, Case{"  errands ", "@errands"}}) {
    const std::string id = call_for_id("create_context", R"({"name":)" + quoted(c.typed) + "}");
    EXPECT_EQ(field(EntityKind::Context, id, "name"), Json(c.stored)) << c.typed;
  }
  // Taken after the three creations, so only the refused call can change it.
  const auto txns = txn_count();
  EXPECT_EQ(call_text("create_context", R"({"name":"   "})"), "error: empty name");
  EXPECT_EQ(txn_count(), txns);
  // The label carries the stored name with its @, not the typed one. That it is the errands
  // context also shows the blank name left nothing to undo.
  EXPECT_EQ(call("undo"), R"("Add context @errands")");
  // Three creations and one undo make four wakes; the refused call adds none.
  EXPECT_EQ(wakes_, 4);
}

// Titles are trimmed here as well, but an area accepts what is left even when that is nothing: two
// spaces are stored as an empty string.
TEST_F(ContainerCommandsTest, CreateAreaTakesABlankTitle) {
  const std::string id = call_for_id("create_area", R"({"title":"  "})");
  EXPECT_EQ(field(EntityKind::Area, id, "title"), Json(""));
  EXPECT_EQ(field(EntityKind::Area, id, "deleted"), Json(0));
  // The reply is itself a JSON string, so the quotes around the empty title arrive escaped.
  EXPECT_EQ(call("undo"), R"("Add area \"\"")");
}

TEST_F(ContainerCommandsTest, CreateProjectFilesIntoTheAreaWhenOneIsGiven) {
  const std::string area = call_for_id("create_area", R"({"title":"Home"})");
  // Leaving areaId out and sending it as null must come to the same thing: a project with no area.
  const std::string none = call_for_id("create_project", R"({"title":"Paint"})");
  const std::string null_area =
      call_for_id("create_project", R"({"title":" Fence ","areaId":null})");
  const std::string in_area =
      call_for_id("create_project", R"({"title":"Roof","areaId":)" + quoted(area) + "}");

  EXPECT_TRUE(field(EntityKind::Project, none, "area_id").is_null());
  EXPECT_TRUE(field(EntityKind::Project, null_area, "area_id").is_null());
  EXPECT_EQ(field(EntityKind::Project, null_area, "title"), Json("Fence"));
  EXPECT_EQ(field(EntityKind::Project, in_area, "area_id"), Json(area));
  EXPECT_EQ(field(EntityKind::Project, in_area, "status"), Json("active"));

  const auto txns = txn_count();
  // Unlike an area, a project whose title trims to nothing is refused.
  EXPECT_EQ(call_text("create_project", R"({"title":" "})"), "error: A project needs a name");
  EXPECT_EQ(txn_count(), txns);
}

TEST_F(ContainerCommandsTest, UpdateProjectStampsAndClearsTheCompletionTime) {
  const std::string p = call_for_id("create_project", R"({"title":"Paint"})");
  // Holds an object left open on purpose. Each call below appends its changes, and the last brace
  // of that piece closes the whole object.
  const std::string id = R"({"id":)" + quoted(p);

  EXPECT_EQ(call_text("update_project", id + R"(,"changes":{"status":"done"}})"), "null");
  EXPECT_EQ(field(EntityKind::Project, p, "status"), Json("done"));
  // An exact time can be expected only because the test runs against a clock fixed at this moment.
  EXPECT_EQ(field(EntityKind::Project, p, "completed_at"), Json("2024-03-05T13:27:09Z"));
  EXPECT_EQ(call("undo"), R"("Complete project \"Paint\"")");
  // The redo is needed for the next step: it makes the project done again, so there is a
  // completion time to clear.
  EXPECT_EQ(call("redo"), R"("Complete project \"Paint\"")");

  // Two fields change in one call. The completion time goes because the status leaves done, though
  // the changes never mention it.
  EXPECT_EQ(
      call_text("update_project", id + R"(,"changes":{"status":"active","due":"2024-04-01"}})"),
      "null");
  EXPECT_TRUE(field(EntityKind::Project, p, "completed_at").is_null());
  EXPECT_EQ(field(EntityKind::Project, p, "due"), Json("2024-04-01"));

  const auto txns = txn_count();
  // Empty changes succeed but write no transaction, so there is no empty undo step.
  EXPECT_EQ(call_text("update_project", id + R"(,"changes":{}})"), "null");
  // The title alone would be accepted, but one unknown field refuses the whole update. The next
  // check finds the title still "Paint", so no part was written.
  EXPECT_EQ(call_text("update_project", id + R"(,"changes":{"title":"X","colour":"red"}})"),
            "error: project field colour is not editable");
  EXPECT_EQ(field(EntityKind::Project, p, "title"), Json("Paint"));
  EXPECT_EQ(call_text("update_project", R"({"id":"nope","changes":{"notes":"n"}})"),
            "error: project nope does not exist");
  EXPECT_EQ(txn_count(), txns);
}

TEST_F(ContainerCommandsTest, RenameWritesTheNamingFieldOfTheKind) {
  const std::string ctx = call_for_id("create_context", R"({"name":"phone"})");
  const std::string area = call_for_id("create_area", R"({"title":"Home"})");
  const std::string project = call_for_id("create_project", R"({"title":"Paint"})");
  auto rename = [this](std::string_view kind, const std::string& id, std::string_view name) {
    return call_text("rename", R"({"kind":)" + quoted(kind) + R"(,"id":)" + quoted(id) +
                                   R"(,"name":)" + quoted(name) + "}");
  };

  // Renaming trims the name but adds no @, unlike creation: " calls " is stored as "calls", while
  // "phone" was created as "@phone".
  EXPECT_EQ(rename("context", ctx, " calls "), "null");
  EXPECT_EQ(field(EntityKind::Context, ctx, "name"), Json("calls"));
  EXPECT_EQ(rename("area", area, "House"), "null");
  EXPECT_EQ(field(EntityKind::Area, area, "title"), Json("House"));
  EXPECT_EQ(rename("project", project, "Paint the fence"), "null");
  EXPECT_EQ(field(EntityKind::Project, project, "title"), Json("Paint the fence"));
  // The label quotes the title from before the rename, not the new one.
  EXPECT_EQ(call("undo"), R"("Rename \"Paint\"")");

  const auto txns = txn_count();
  // The kind must match exactly: a plural, a capital or a leading space makes it unknown. The
  // double space in the third message is the one that was sent.
  EXPECT_EQ(rename("areas", area, "x"), "error: unknown entity areas");
  EXPECT_EQ(rename("Area", area, "x"), "error: unknown entity Area");
  EXPECT_EQ(rename(" area", area, "x"), "error: unknown entity  area");
  // This kind is known, so it gets past the name check and fails later, because it has no title to
  // write.
  EXPECT_EQ(rename("task_context", area, "x"), "error: task_context has no field title");
  EXPECT_EQ(rename("area", "nope", "x"), "error: area nope does not exist");
  EXPECT_EQ(field(EntityKind::Area, area, "title"), Json("House"));
  EXPECT_EQ(txn_count(), txns);
}

TEST_F(ContainerCommandsTest, DeleteItemTakesWhatBelongsToTheItem) {
  const std::string project = call_for_id("create_project", R"({"title":"Paint"})");
  const std::string ctx = call_for_id("create_context", R"({"name":"phone"})");
  // One task stays open and the other is completed, so the test can tell which of them the project
  // takes with it.
  const std::string open = *capture(store(), "Buy paint", Placement{.project_id = project});
  const std::string done = *capture(store(), "Sand", Placement{.project_id = project});
  ASSERT_OK(complete(store(), done));
  // Creates the link row that deleting the context has to remove.
  ASSERT_OK(set_context(store(), open, ctx, true));
  auto del = [this](std::string_view kind, const std::string& id) {
    return call_text("delete_item", R"({"kind":)" + quoted(kind) + R"(,"id":)" + quoted(id) + "}");
  };

  const auto txns = txn_count();
  EXPECT_EQ(del("Project", project), "error: unknown entity Project");
  EXPECT_EQ(del("project", "nope"), "error: project nope does not exist");
  EXPECT_EQ(txn_count(), txns);

  EXPECT_EQ(del("context", ctx), "null");
  // The link goes with its context; otherwise the live task would still point at a deleted one.
  EXPECT_EQ(count("SELECT count(*) FROM task_contexts WHERE context_id = ? AND deleted = 0", ctx),
            0);
  EXPECT_EQ(del("project", project), "null");
  EXPECT_EQ(field(EntityKind::Project, project, "deleted"), Json(1));
  EXPECT_EQ(field(EntityKind::Task, open, "deleted"), Json(1));
  // Only the open task is deleted with the project. The finished one stays, which is why the label
  // below speaks of one task.
  EXPECT_EQ(field(EntityKind::Task, done, "deleted"), Json(0));
  EXPECT_EQ(call("undo"), R"("Delete \"Paint\" and its task")");
  // Project and task were deleted in one transaction, so a single undo brings the task back.
  EXPECT_EQ(field(EntityKind::Task, open, "deleted"), Json(0));
}

TEST_F(ContainerCommandsTest, ProjectIntoAnswersTheTaskTheProjectBecame) {
  const std::string target = call_for_id("create_project", R"({"title":"House"})");
  const std::string project = call_for_id("create_project", R"({"title":"Paint"})");
  ASSERT_OK(capture(store(), "Buy paint", Placement{.project_id = project}));
  auto into = [this](const std::string& from, const std::string& to) {
    return call_text("project_into",
                     R"({"projectId":)" + quoted(from) + R"(,"targetId":)" + quoted(to) + "}");
  };

  const auto txns = txn_count();
  EXPECT_EQ(into(project, project), "error: a project can't go inside itself");
  // An unknown target is not reported by kind and id as in delete_item; the query's own message
  // comes through.
  EXPECT_EQ(into(project, "nope"), "error: Query returned no rows");
  EXPECT_EQ(txn_count(), txns);

  const std::string reply = into(project, target);
  // A failure would answer plain text starting with "error:", which is not JSON. Stopping here
  // shows that text instead of failing in the parse below.
  ASSERT_EQ(reply.front(), '"') << reply;
  const std::string task = parse_json(reply)->get<std::string>();
  EXPECT_EQ(field(EntityKind::Task, task, "project_id"), Json(target));
  EXPECT_EQ(field(EntityKind::Task, task, "title"), Json("Paint"));
  EXPECT_EQ(field(EntityKind::Project, project, "deleted"), Json(1));
  // The project held one task, and the task it became has one step.
  EXPECT_EQ(count("SELECT count(*) FROM steps WHERE task_id = ? AND deleted = 0", task), 1);
  EXPECT_EQ(call("undo"), R"("Move project \"Paint\" into \"House\"")");
}

TEST_F(ContainerCommandsTest, BadArgumentsAreRejectedBeforeTheStore) {
  // Where several arguments are wrong or absent, the message names the first one checked: a null
  // title is reported before the numeric areaId. The ids are made up, yet no message says they do
  // not exist, since arguments are judged before any lookup.
  const testing::ArgumentCase cases[] = {
      {"create_area", "{}",
       "invalid args `title` for command `create_area`: command create_area missing required "
       "key title"},
      {"create_context", R"({"name":5})",
       "invalid args `name` for command `create_context`: invalid type: integer `5`, expected a "
       "string"},
      {"create_project", R"({"title":null,"areaId":5})",
       "invalid args `title` for command `create_project`: invalid type: null, expected a "
       "string"},
      {"create_project", R"({"title":"P","areaId":5})",
       "invalid args `areaId` for command `create_project`: invalid type: integer `5`, expected "
       "a string"},
      {"update_project", "{}",
       "invalid args `id` for command `update_project`: command update_project missing "
       "required key id"},
      {"update_project", R"({"id":"p","changes":[]})",
       "invalid args `changes` for command `update_project`: invalid type: sequence, expected a "
       "map"},
      {"rename", "{}",
       "invalid args `kind` for command `rename`: command rename missing required key kind"},
      {"rename", R"({"kind":"area","id":"a"})",
       "invalid args `name` for command `rename`: command rename missing required key name"},
      {"delete_item", R"({"kind":"area","id":true})",
       "invalid args `id` for command `delete_item`: invalid type: boolean `true`, expected a "
       "string"},
      {"project_into", "{}",
       "invalid args `projectId` for command `project_into`: command project_into missing "
       "required key projectId"},
      {"delete_item", R"({"kind":"area"})",
       "invalid args `id` for command `delete_item`: command delete_item missing required key "
       "id"},
      {"project_into", R"({"projectId":"p"})",
       "invalid args `targetId` for command `project_into`: command project_into missing "
       "required key targetId"},
  };
  expect_rejected_before_store(cases);
}

// Needs no store, so it runs without the fixture. Each number must match the one its command is
// registered with, so a change there has to be made here too.
TEST(ContainerCommandTable, RegistersEachCommandOnAWorkerWithItsLabelNumber) {
  testing::expect_worker_commands({{"create_area", 462},
                                   {"create_context", 457},
                                   {"create_project", 467},
                                   {"update_project", 472},
                                   {"rename", 511},
                                   {"delete_item", 522},
                                   {"project_into", 387}});
}

}  // namespace
}  // namespace brindo
