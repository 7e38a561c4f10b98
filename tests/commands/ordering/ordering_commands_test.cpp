// reorder, reorder_today, reorder_projects, reorder_steps and app_order through the command
// table, as the page calls them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_fixture.h"
#include "core/model/capture.h"
#include "core/model/complete.h"
#include "core/model/containers.h"
#include "core/model/steps.h"
#include "core/model/update_task.h"
#include "core/store/txn.h"
#include "support/result_asserts.h"

namespace brindo {
namespace {

// Calls the ordering commands with JSON text and reads the resulting sort numbers back from the
// store. Tasks, projects and steps are created directly through the model, so wake-ups come from
// the commands alone. Two ways of ordering are told apart: trading the sorts that the listed items
// already have, and numbering the items 1, 2, 3 by position. Most tests take the transaction count
// after the setup and compare it after the call, so that one call gives one undo step, or none if
// nothing changed or the call failed.
class OrderingCommandsTest : public testing::CommandFixture {
 protected:
  std::string task(std::string_view title, Placement placement = {}) {
    return *capture(store(), title, placement);
  }
  // The ASSERT needs a void function. On failure it leaves only this helper; the calling test goes
  // on with the task unchanged.
  void edit(const std::string& id, FieldChanges changes) {
    ASSERT_OK(update_task(store(), id, changes));
  }
  // The field must hold a number. today_sort is null until a task has been placed, so a check for
  // null reads the field through get_field instead.
  double number(EntityKind kind, const std::string& id, std::string_view field) {
    return get_field(store(), kind, id, field)->get<double>();
  }
  // Ids of the live open tasks in the order of their sort.
  std::vector<std::string> open_by_sort() {
    // The id breaks ties between equal sorts, so the result does not depend on the order in which
    // the database finds the rows.
    return *store().conn.query_column<std::string>(
        "SELECT id FROM tasks WHERE deleted = 0 AND status = 'open' ORDER BY sort, id");
  }
  static std::string ids(const std::vector<std::string>& list) {
    // Starting from an array makes an empty list come out as {"ids":[]} and not as null, which the
    // commands reject.
    Json out = Json::array();
    for (const auto& id : list) out.push_back(id);
    return R"({"ids":)" + json_compact(out) + "}";
  }
};

TEST_F(OrderingCommandsTest, ReorderTradesTheListedTasksSlotsAndUndoesInOneStep) {
  const std::string a = task("A"), b = task("B"), c = task("C");
  // Equal sorts are the hard case for trading: the three slots are 5, 5 and 5, so handing them out
  // again would give no order at all.
  for (const auto& id : {a, b, c}) edit(id, {{"sort", 5.0}});
  const auto txns = txn_count();

  EXPECT_EQ(call_text("reorder", ids({c, a, b})), "null");
  EXPECT_DOUBLE_EQ(number(EntityKind::Task, c, "sort"), 5.0);
  // A slot that is not above the one before it is raised to that one plus 0.001. In the order c,
  // a, b the slots 5, 5, 5 become 5, 5.001 and 5.002.
  EXPECT_DOUBLE_EQ(number(EntityKind::Task, a, "sort"), 5.0 + 0.001);
  // Added in two steps, as each slot builds on the one before it.
  EXPECT_DOUBLE_EQ(number(EntityKind::Task, b, "sort"), 5.0 + 0.001 + 0.001);
  // Several rows changed, but they share one transaction, which is what lets a single undo bring
  // them all back.
  EXPECT_EQ(txn_count(), txns + 1);
  EXPECT_EQ(wakes_, 1);
  EXPECT_EQ(state_->last_txn_seq().load(), txns + 1);

  EXPECT_EQ(call("undo"), R"("Reorder")");
  // Undo restores the equal sorts exactly, so the ids alone decide the order again.
  for (const auto& id : {a, b, c}) EXPECT_DOUBLE_EQ(number(EntityKind::Task, id, "sort"), 5.0);
}

TEST_F(OrderingCommandsTest, AListThatChangesNothingWritesNothing) {
  const std::string a = task("A"), b = task("B"), c = task("C");
  // Distinct rising sorts make the list a, b, c the order that is already there. With equal sorts
  // the same list would cause a write.
  edit(a, {{"sort", 1.0}});
  edit(b, {{"sort", 2.0}});
  edit(c, {{"sort", 3.0}});
  const std::string step_task = task("Steps");
  const std::string s1 = *add_step(store(), step_task, "one");
  const std::string s2 = *add_step(store(), step_task, "two");
  const auto txns = txn_count();

  struct Case {
    std::string_view command;
    std::string args;
  };
  // Covers the ways in which a call can have nothing to do: an empty list, a single id, and ids
  // already in their order. One id has no neighbour to be ordered against, so reorder_today does
  // not number it 1 either.
  const Case cases[] = {
      {"reorder", ids({})},
      {"reorder", ids({b})},
      {"reorder", ids({a, b, c})},
      {"reorder_today", ids({})},
      {"reorder_today", ids({a})},
      {"reorder_projects", ids({})},
      {"reorder_steps",
       R"({"taskId":")" + step_task + R"(","ids":[")" + s1 + R"(",")" + s2 + R"("]})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call_text(c.command, c.args), "null") << c.command << " " << c.args;
  }
  EXPECT_EQ(txn_count(), txns);
  EXPECT_EQ(wakes_, 0);
}

// Only b was placed on the day, yet a is numbered too: the list that was sent decides, not
// membership of Today. The positions give b 1 and a 2.
TEST_F(OrderingCommandsTest, ReorderTodayNumbersTheListedTasksEvenOffToday) {
  const std::string a = task("A"), b = task("B", Placement{.my_day = "2024-03-05"});

  EXPECT_EQ(call_text("reorder_today", ids({b, a})), "null");
  EXPECT_DOUBLE_EQ(number(EntityKind::Task, b, "today_sort"), 1.0);
  EXPECT_DOUBLE_EQ(number(EntityKind::Task, a, "today_sort"), 2.0);
  EXPECT_EQ(call("undo"), R"("Reorder Today")");
}

TEST_F(OrderingCommandsTest, ReorderProjectsTradesTheirSorts) {
  const std::string p = *create_project(store(), "P");
  const std::string q = *create_project(store(), "Q");
  // Direct SQL gives the projects the known slots 1 and 2. The list q, p then hands the smaller
  // slot to q, so the two sorts change places.
  ASSERT_TRUE(store().conn.execute("UPDATE projects SET sort = 1 WHERE id = ?", {p}));
  ASSERT_TRUE(store().conn.execute("UPDATE projects SET sort = 2 WHERE id = ?", {q}));

  EXPECT_EQ(call_text("reorder_projects", ids({q, p})), "null");
  EXPECT_DOUBLE_EQ(number(EntityKind::Project, q, "sort"), 1.0);
  EXPECT_DOUBLE_EQ(number(EntityKind::Project, p, "sort"), 2.0);
  EXPECT_EQ(call("undo"), R"("Reorder projects")");
}

TEST_F(OrderingCommandsTest, ReorderStepsNumbersTheTasksOwnStepsOnly) {
  const std::string t = task("Pack"), other = task("Other");
  const std::string s1 = *add_step(store(), t, "Socks");
  const std::string s2 = *add_step(store(), t, "Shirts");
  const std::string s3 = *add_step(store(), t, "Shoes");
  const std::string foreign = *add_step(store(), other, "Elsewhere");
  // Holds the task id fixed, so the calls below differ only in their step ids.
  auto args = [&t](const std::vector<std::string>& list) {
    Json out = Json::object();
    out["taskId"] = t;
    out["ids"] = list;
    return json_compact(out);
  };
  const auto txns = txn_count();

  // The list must be the task's full set of steps. One case leaves s3 out, one adds a step of
  // another task, and the last has the right number of ids but the wrong step, which a comparison
  // of counts would let through.
  for (const auto& wrong :
       {std::vector<std::string>{s1, s2}, std::vector<std::string>{s1, s2, s3, foreign},
        std::vector<std::string>{s1, s2, foreign}}) {
    EXPECT_EQ(call_text("reorder_steps", args(wrong)), "error: those are not this task's steps");
  }
  // The two valid steps at the head of each wrong list must not have been renumbered.
  EXPECT_EQ(txn_count(), txns);

  // Steps are numbered by position from 1, so s3, s1, s2 get 1, 2 and 3.
  EXPECT_EQ(call_text("reorder_steps", args({s3, s1, s2})), "null");
  EXPECT_DOUBLE_EQ(number(EntityKind::Step, s3, "sort"), 1.0);
  EXPECT_DOUBLE_EQ(number(EntityKind::Step, s1, "sort"), 2.0);
  EXPECT_DOUBLE_EQ(number(EntityKind::Step, s2, "sort"), 3.0);
  EXPECT_EQ(call("undo"), R"("Reorder steps")");
}

TEST_F(OrderingCommandsTest, AnIdWithoutARowFailsAndWritesNothing) {
  const std::string a = task("A"), b = task("B");
  const std::string p = *create_project(store(), "P");
  const auto txns = txn_count();

  // The valid id comes first in each list, so work already done for it must not remain when "nope"
  // fails.
  EXPECT_EQ(call_text("reorder", ids({a, "nope"})), "error: Query returned no rows");
  EXPECT_EQ(call_text("reorder_projects", ids({p, "nope"})), "error: Query returned no rows");
  EXPECT_EQ(call_text("reorder_today", ids({a, b, "nope"})), "error: task nope does not exist");
  // Both a and b stand before the failing id; a still has no number, so the call is kept as a
  // whole or not at all.
  EXPECT_TRUE(get_field(store(), EntityKind::Task, a, "today_sort")->is_null());
  EXPECT_EQ(txn_count(), txns);
  EXPECT_EQ(wakes_, 0);
}

TEST_F(OrderingCommandsTest, AppOrderPutsAProjectsOpenTasksStarredThenByDue) {
  const std::string p = *create_project(store(), "Trip");
  const Placement in_p{.project_id = p};
  const std::string undated = task("Undated", in_p);
  const std::string later = task("Later", in_p);
  const std::string starred = task("Starred", in_p);
  const std::string sooner = task("Sooner", in_p);
  const std::string done = task("Done", in_p);
  const std::string starred_dated = task("Starred dated", in_p);
  double sort = 1;
  // The tasks get the sorts 1 to 6 in this order, so "done" holds 5, which is checked again at the
  // end. The order differs from the expected one, so the command has real work to do.
  for (const auto& id : {undated, later, starred, sooner, done, starred_dated}) {
    edit(id, {{"sort", sort++}});
  }
  edit(later, {{"due", "2024-03-10"}});
  edit(sooner, {{"due", "2024-03-08"}});
  edit(starred, {{"important", true}});
  edit(starred_dated, {{"important", true}, {"due", "2024-03-20"}});
  ASSERT_OK(complete(store(), done));

  EXPECT_EQ(call_text("app_order", R"({"view":{"kind":"project","id":")" + p + R"("}})"), "null");
  // Starred tasks come first, and within each group a due date comes before none. That gives the
  // starred one due on the 20th, the starred one without a date, then the 8th, the 10th and the
  // undated task. An earlier date does not outrank a star.
  EXPECT_EQ(open_by_sort(),
            (std::vector<std::string>{starred_dated, starred, sooner, later, undated}));
  // The completed task takes no part in the ordering and keeps its sort.
  EXPECT_DOUBLE_EQ(number(EntityKind::Task, done, "sort"), 5.0);
  EXPECT_EQ(call("undo"), R"("Back to app order")");
}

TEST_F(OrderingCommandsTest, AppOrderReadsTodayFromTheStatesClock) {
  const std::string plain = task("Plain", Placement{.my_day = "2024-03-05"});
  const std::string dated = task("Dated", Placement{.my_day = "2024-03-05"});
  // The sorts start out the wrong way round: the undated task stands first, so a successful call
  // must swap them.
  edit(plain, {{"sort", 1.0}});
  edit(dated, {{"sort", 2.0}, {"due", "2024-03-09"}});

  // On another day neither task is on Today: nothing to order.
  wall_.set(kNowMs + 3 * 86400000);
  // Three days on it is 2024-03-08: the chosen day of both tasks has passed and the due date of
  // the 9th has not yet come. One day more would bring "Dated" onto Today through its due date.
  const auto txns = txn_count();
  EXPECT_EQ(call_text("app_order", R"({"view":{"kind":"today"}})"), "null");
  EXPECT_EQ(txn_count(), txns);

  // Back on 2024-03-05 both tasks are on Today and the same call now orders them, with the dated
  // one first.
  wall_.set(kNowMs);
  EXPECT_EQ(call_text("app_order", R"({"view":{"kind":"today"}})"), "null");
  EXPECT_EQ(open_by_sort(), (std::vector<std::string>{dated, plain}));
}

TEST_F(OrderingCommandsTest, BadArgumentsAreRejectedBeforeTheStore) {
  // The expected message lists the kinds in this exact order, so a kind that is added or moved
  // changes the text checked in two cases below.
  const std::string view_kinds =
      "`inbox`, `today`, `next`, `waiting`, `scheduled`, `someday`, `reminders`, `starred`, "
      "`logbook`, `context`, `area`, `project`, `search`";
  // When several keys are missing, the first one read is the one named: reorder_steps with no
  // arguments complains about taskId and gets to ids only once taskId is there. Kinds are matched
  // by exact case, and a kind such as project also needs its id.
  const testing::ArgumentCase cases[] = {
      {"reorder", "{}",
       "invalid args `ids` for command `reorder`: command reorder missing required key ids"},
      {"reorder", R"({"ids":"a"})",
       "invalid args `ids` for command `reorder`: invalid type: string \"a\", expected a "
       "sequence"},
      {"reorder_today", R"({"ids":["a",1]})",
       "invalid args `ids` for command `reorder_today`: invalid type: integer `1`, expected a "
       "string"},
      {"reorder_projects", R"({"ids":null})",
       "invalid args `ids` for command `reorder_projects`: invalid type: null, expected a "
       "sequence"},
      {"reorder_steps", "{}",
       "invalid args `taskId` for command `reorder_steps`: command reorder_steps missing "
       "required key taskId"},
      {"reorder_steps", R"({"taskId":"t"})",
       "invalid args `ids` for command `reorder_steps`: command reorder_steps missing required "
       "key ids"},
      {"app_order", "{}",
       "invalid args `view` for command `app_order`: command app_order missing required key "
       "view"},
      {"app_order", R"({"view":{"kind":"project"}})",
       "invalid args `view` for command `app_order`: missing field `id`"},
      {"app_order", R"({"view":{"kind":"overdue"}})",
       "invalid args `view` for command `app_order`: unknown variant `overdue`, expected one "
       "of " +
           view_kinds},
      {"app_order", R"({"view":{"kind":"Inbox"}})",
       "invalid args `view` for command `app_order`: unknown variant `Inbox`, expected one of " +
           view_kinds},
      {"app_order", R"({"view":"today"})",
       "invalid args `view` for command `app_order`: invalid type: string \"today\", expected "
       "adjacently tagged enum View"},
  };
  expect_rejected_before_store(cases);
}

TEST(OrderingCommandTable, RegistersEachCommandOnAWorkerWithItsLabelNumber) {
  // The numbers are written out here, so a changed number in the command table has to be changed
  // in this list as well.
  testing::expect_worker_commands({{"reorder", 402},
                                   {"reorder_today", 431},
                                   {"reorder_projects", 425},
                                   {"reorder_steps", 397},
                                   {"app_order", 437}});
}

}  // namespace
}  // namespace brindo
