/*
 * Checks how move_task turns a Target into field changes on a task, for lists, Today, projects,
 * areas and contexts. Most tests note the last change number, make one move and compare the log
 * rows written since then, so the expectations fix both which fields change and in what order. The
 * transaction label is checked as well, since undo_last hands it back to the caller. The last test
 * needs no store and covers the mapping between target kinds and their names.
 */
#include "core/model/move_task.h"

#include <gtest/gtest.h>

#include "conversion_fixture.h"
#include "core/store/undo.h"

namespace brindo {
namespace {

using testing::ConversionTest;
using testing::ok;
using testing::Rows;

// Now is 2026-03-05T07:08:09Z, and the zone is UTC.
constexpr const char* kToday = "2026-03-05";

class MoveTaskTest : public ConversionTest {
 protected:
  // These rows are committed before each test body runs, so the log is never empty when a test
  // starts. Tests therefore take last_change() or mark() after their own setup and look only at
  // what follows.
  void SetUp() override {
    garden_ = project({{"title", "Garden"}});
    home_ = make(EntityKind::Area, {{"title", "Home"}});
    phone_ = make(EntityKind::Context, {{"name", "@phone"}});
  }
  // Ids of the destination rows. GoogleTest builds a new fixture object for each test, so they are
  // never shared between tests.
  std::string garden_, home_, phone_;
};

// A move between lists may touch nothing but the list field: the project and the Today date must
// survive it.
TEST_F(MoveTaskTest, ListMovesWriteTheListAndKeepTheProject) {
  struct Case {
    TargetKind kind;
    const char* label_end;
  };
  const Case cases[] = {
      {TargetKind::Next, " to Next Actions"},
      {TargetKind::Waiting, " to Waiting For"},
      {TargetKind::Someday, " to Someday/Maybe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(target_kind_name(c.kind));
    const auto t = task({{"title", "Call Ann"}, {"project_id", garden_}, {"my_day", kToday}});
    const auto before = last_change();
    ok(move_task(db(), t, Target::of(c.kind)));
    EXPECT_EQ(last_label(), std::string("Move \"Call Ann\"") + c.label_end);
    // The kind's name is also the value stored in the list field. The old value is "inbox" because
    // the task was created without a list.
    EXPECT_EQ(changes(before),
              (Rows{"task list \"inbox\" \"" + std::string(target_kind_name(c.kind)) + "\""}));
    EXPECT_EQ(field(EntityKind::Task, t, "project_id"), garden_);
    EXPECT_EQ(field(EntityKind::Task, t, "my_day"), kToday);
  }
}

// The inbox holds tasks without a project, so project_id is cleared after the list is written. The
// task's own area stays. The label mentions the project only when there was one to leave, which
// the loose task below shows.
TEST_F(MoveTaskTest, ToInboxTakesATaskOutOfItsProject) {
  const auto in_project =
      task({{"title", "Call Ann"}, {"list", "next"}, {"project_id", garden_}, {"area_id", home_}});
  auto before = last_change();
  ok(move_task(db(), in_project, Target::of(TargetKind::Inbox)));
  EXPECT_EQ(last_label(), "Move \"Call Ann\" to Inbox, out of its project");
  EXPECT_EQ(changes(before),
            (Rows{"task list \"next\" \"inbox\"", "task project_id \"" + garden_ + "\" null"}));
  EXPECT_EQ(field(EntityKind::Task, in_project, "area_id"), home_);

  const auto loose = task({{"title", "Call Bob"}, {"list", "waiting"}});
  ok(move_task(db(), loose, Target::of(TargetKind::Inbox)));
  EXPECT_EQ(last_label(), "Move \"Call Bob\" to Inbox");
}

TEST_F(MoveTaskTest, ToRemindersGivesADefaultReminderOnlyWhenThereIsNone) {
  // The next full hour after 07:08 local time.
  const auto bare = task({{"title", "Stretch"}, {"list", "next"}, {"reminder_at", "  "}});
  auto before = last_change();
  ok(move_task(db(), bare, Target::of(TargetKind::Reminders)));
  EXPECT_EQ(last_label(), "Move \"Stretch\" to Reminders");
  // A reminder of nothing but white space counts as none and is overwritten. The default, 07:08
  // rounded up to 08:00, is stored as local time without seconds or a zone.
  EXPECT_EQ(changes(before), (Rows{"task list \"next\" \"reminders\"",
                                   "task reminder_at \"  \" \"2026-03-05T08:00\""}));
  EXPECT_EQ(field(EntityKind::Task, bare, "due"), nullptr);
  EXPECT_EQ(field(EntityKind::Task, bare, "recurrence"), nullptr);

  // One Undo takes back the list and the reminder together.
  ok(undo_last(db()));
  EXPECT_EQ(field(EntityKind::Task, bare, "list"), "next");
  // Undo puts back the exact old text, two spaces, and not a null.
  EXPECT_EQ(field(EntityKind::Task, bare, "reminder_at"), "  ");

  // A task that already has a reminder keeps it, so the list is the single change logged.
  const auto set = task({{"title", "Water"}, {"reminder_at", "2026-03-09T18:30"}});
  before = last_change();
  ok(move_task(db(), set, Target::of(TargetKind::Reminders)));
  EXPECT_EQ(changes(before), (Rows{"task list \"inbox\" \"reminders\""}));
}

// Today is a date in my_day, not a list. A someday task also moves to next, while an inbox task
// stays where it is.
TEST_F(MoveTaskTest, TodaySetsTheDayAndBringsSomedayTasksToNext) {
  const auto someday = task({{"title", "Paint"}, {"list", "someday"}});
  ok(move_task(db(), someday, Target::of(TargetKind::Today)));
  EXPECT_EQ(last_label(), "Add \"Paint\" to Today");
  EXPECT_EQ(field(EntityKind::Task, someday, "my_day"), kToday);
  EXPECT_EQ(field(EntityKind::Task, someday, "list"), "next");

  const auto inbox = task({{"title", "Read"}});
  ok(move_task(db(), inbox, Target::of(TargetKind::Today)));
  EXPECT_EQ(field(EntityKind::Task, inbox, "list"), "inbox");
  EXPECT_EQ(field(EntityKind::Task, inbox, "my_day"), kToday);

  // The date is already today's, so repeating the move leaves nothing to write and must not add to
  // the log.
  const auto m = mark();
  ok(move_task(db(), inbox, Target::of(TargetKind::Today)));
  expect_unchanged(m);
}

TEST_F(MoveTaskTest, IntoAProjectClearsTheOwnAreaAndLeavesTheInbox) {
  const auto t = task({{"title", "Dig"}, {"area_id", home_}});
  const auto before = last_change();
  ok(move_task(db(), t, Target::project(garden_)));
  EXPECT_EQ(last_label(), "Move \"Dig\" to project \"Garden\"");
  // The order is fixed: the project is set, then the task's own area is cleared, then the inbox is
  // left for next.
  EXPECT_EQ(changes(before),
            (Rows{"task project_id null \"" + garden_ + "\"", "task area_id \"" + home_ + "\" null",
                  "task list \"inbox\" \"next\""}));
  // Four transactions come from setup, for the garden, home and phone rows and the task itself.
  // The move adds exactly one, although it changes three fields.
  EXPECT_EQ(txn_count(), 4 + 1);

  // Of the lists tried here, the inbox gives way to next but someday is kept, unlike in a move to
  // Today.
  const auto someday = task({{"title", "Pond"}, {"list", "someday"}});
  ok(move_task(db(), someday, Target::project(garden_)));
  EXPECT_EQ(field(EntityKind::Task, someday, "list"), "someday");
}

// The mirror image of a move into a project: the area is set first, then the project is cleared. A
// waiting task keeps its list, and a loose inbox task goes to next.
TEST_F(MoveTaskTest, IntoAnAreaTakesTheTaskOutOfItsProject) {
  const auto in_project = task({{"title", "Dig"}, {"list", "waiting"}, {"project_id", garden_}});
  auto before = last_change();
  ok(move_task(db(), in_project, Target::area(home_)));
  EXPECT_EQ(last_label(), "Move \"Dig\" to Home");
  EXPECT_EQ(changes(before), (Rows{"task area_id null \"" + home_ + "\"",
                                   "task project_id \"" + garden_ + "\" null"}));

  const auto loose = task({{"title", "Sweep"}});
  before = last_change();
  ok(move_task(db(), loose, Target::area(home_)));
  EXPECT_EQ(changes(before),
            (Rows{"task area_id null \"" + home_ + "\"", "task list \"inbox\" \"next\""}));
}

TEST_F(MoveTaskTest, ToAContextTagsTheTask) {
  const auto inbox = task({{"title", "Call Ann"}});
  const auto before = last_change();
  ok(move_task(db(), inbox, Target::context(phone_)));
  EXPECT_EQ(last_label(), "Tag \"Call Ann\" @phone");
  // A link's id is built from the task id, a colon and the context id. Since it can be computed
  // again from the same pair, tagging a second time finds the old row.
  const std::string link = inbox + ":" + phone_;
  // An insert is logged field by field with empty old values, and deleted going from 1 to 0 comes
  // last, which makes the row live. The list change follows the new link.
  EXPECT_EQ(changes(before), (Rows{"task_context created_at \"\" \"2026-03-05T07:08:09Z\"",
                                   "task_context task_id \"\" \"" + inbox + "\"",
                                   "task_context context_id \"\" \"" + phone_ + "\"",
                                   "task_context deleted 1 0", "task list \"inbox\" \"next\""}));

  const auto waiting = task({{"title", "Call Bob"}, {"list", "waiting"}});
  ok(move_task(db(), waiting, Target::context(phone_)));
  EXPECT_EQ(field(EntityKind::Task, waiting, "list"), "waiting");

  // An untagged link comes back as the same row.
  set(EntityKind::TaskContext, link, "deleted", 1);
  ok(move_task(db(), inbox, Target::context(phone_)));
  EXPECT_EQ(contexts_of(inbox), (Rows{phone_}));
  // One link belongs to each of the two tasks. A count of three would mean that tagging again had
  // added a row in place of reviving the deleted one.
  EXPECT_EQ(db().conn.query_value<std::int64_t>("SELECT COUNT(*) FROM task_contexts").value(), 2);
}

TEST_F(MoveTaskTest, MissingTasksFailAndWriteNothing) {
  struct Case {
    Target target;
    const char* message;
  };
  // The error text depends on the destination: inbox, reminders and Today name the missing task,
  // while project, area and context pass on the failed query's message.
  const Case cases[] = {
      {Target::of(TargetKind::Inbox), "task nope does not exist"},
      {Target::of(TargetKind::Reminders), "task nope does not exist"},
      {Target::of(TargetKind::Today), "task nope does not exist"},
      {Target::project(garden_), "Query returned no rows"},
      {Target::area(home_), "Query returned no rows"},
      {Target::context(phone_), "Query returned no rows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(target_kind_name(c.target.kind));
    expect_refused([&] { return move_task(db(), "nope", c.target); }, c.message);
  }
}

// The 45-character title is cut to 40 plus three dots, but the context name appears in full at 50.
// A destination id with no row behind it is not refused: it is written to project_id, and the
// label shows an empty name.
TEST_F(MoveTaskTest, LabelsShortenTheTitleAndNameMissingDestinationsEmpty) {
  const std::string title(45, 'x');
  const auto t = task({{"title", title}});
  ok(move_task(db(), t, Target::project("gone")));
  EXPECT_EQ(last_label(), "Move \"" + std::string(40, 'x') + "...\" to project \"\"");
  EXPECT_EQ(field(EntityKind::Task, t, "project_id"), "gone");

  const auto long_name = make(EntityKind::Context, {{"name", std::string(50, 'c')}});
  ok(move_task(db(), t, Target::context(long_name)));
  EXPECT_EQ(last_label(), "Tag \"" + std::string(40, 'x') + "...\" " + std::string(50, 'c'));
}

TEST_F(MoveTaskTest, OneUndoRestoresTheTaskBeforeTheMove) {
  const auto t = task({{"title", "Dig"}, {"area_id", home_}});
  ok(move_task(db(), t, Target::project(garden_)));
  // undo_last returns the label of the transaction it took back. The three fields checked next
  // were all changed by that one transaction, so they must come back together.
  EXPECT_EQ(ok(undo_last(db())), std::optional<std::string>("Move \"Dig\" to project \"Garden\""));
  EXPECT_EQ(field(EntityKind::Task, t, "project_id"), nullptr);
  EXPECT_EQ(field(EntityKind::Task, t, "area_id"), home_);
  EXPECT_EQ(field(EntityKind::Task, t, "list"), "inbox");
}

// Names must survive the trip in both directions. Lookup respects case, so "Inbox" is unknown, and
// an unknown name gives nullopt instead of a fallback kind.
TEST(TargetTest, KindNamesRoundTrip) {
  for (auto kind : {TargetKind::Inbox, TargetKind::Next, TargetKind::Waiting, TargetKind::Someday,
                    TargetKind::Reminders, TargetKind::Today, TargetKind::Project, TargetKind::Area,
                    TargetKind::Context})
    EXPECT_EQ(target_kind_from_name(target_kind_name(kind)), kind);
  EXPECT_EQ(target_kind_from_name("Inbox"), std::nullopt);
  EXPECT_EQ(target_kind_from_name("scheduled"), std::nullopt);
}

}  // namespace
}  // namespace brindo
