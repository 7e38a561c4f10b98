/*
 * Checks task_into, which turns a whole task into a step of another. The title becomes a step, the
 * task's own steps are copied after it, its due day and notes go into a block in the target's
 * notes, and its live attachments change owner. The task is then marked deleted and keeps its step
 * rows. Tests compare the target's notes and steps with full expected values, then look at undo
 * and at refusals.
 */
#include "core/model/nest_task.h"

#include <gtest/gtest.h>

#include "conversion_fixture.h"
#include "core/store/undo.h"

namespace brindo {
namespace {

using testing::ConversionTest;
using testing::ok;
using testing::Rows;

class TaskIntoTest : public ConversionTest {
 protected:
  Json notes(const std::string& id) { return field(EntityKind::Task, id, "notes"); }
};

// A step has no place for a due day or notes, so they are kept as a block headed by the title,
// with the due line before the notes.
TEST_F(TaskIntoTest, DueDayAndNotesGoIntoTheTargetsNotes) {
  const auto target = task({{"title", "Meeting"}, {"notes", "Prepare the meeting"}});
  const auto t =
      task({{"title", "Call Bob"}, {"due", "2024-05-01"}, {"notes", "Ask about the invoice"}});
  ok(task_into(db(), t, target));
  EXPECT_EQ(last_label(), "Make \"Call Bob\" a step of \"Meeting\"");
  EXPECT_EQ(notes(target),
            "Prepare the meeting\n\nCall Bob:\nwas due 2024-05-01\nAsk about the invoice");
  EXPECT_EQ(steps_of(target), (Rows{"Call Bob 1.0 0 -"}));
  EXPECT_FALSE(is_live(EntityKind::Task, t));
}

TEST_F(TaskIntoTest, NotesCases) {
  struct Case {
    const char* target_notes;
    FieldValues task;
    const char* result;
  };
  // The target's trailing white space is trimmed only when a block is added, and the outer white
  // space of the body goes too. A due field holding an empty string is still a value, so it yields
  // a "was due " line with nothing after it.
  const Case cases[] = {
      // Nothing to carry: even trailing white space stays.
      {"Keep  \n", {{"notes", " \n "}}, "Keep  \n"},
      {"", {{"due", "2024-05-01"}}, "T:\nwas due 2024-05-01"},
      {"Top \n\n", {{"notes", "  body\nmore  "}}, "Top\n\nT:\nbody\nmore"},
      {"x", {{"due", ""}}, "x\n\nT:\nwas due "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    const auto target = task({{"title", "G"}, {"notes", c.target_notes}});
    // The case is const, so the title is appended to a copy.
    auto fields = c.task;
    fields.emplace_back("title", "T");
    ok(task_into(db(), task(fields), target));
    EXPECT_EQ(notes(target), c.result);
  }
}

// New steps count on from the target's last position: after 1, 2 and 3 comes 4, and an empty
// target starts at 1.
TEST_F(TaskIntoTest, StepsFollowTheTargetsLastStep) {
  const auto target = task({{"title", "G"}});
  step(target, "one", 1);
  step(target, "two", 2);
  step(target, "three", 3);
  const auto plain = task({{"title", "four"}});
  const auto before = mark();
  ok(task_into(db(), plain, target));
  EXPECT_EQ(steps_of(target),
            (Rows{"one 1.0 0 -", "two 2.0 0 -", "three 3.0 0 -", "four 4.0 0 -"}));
  EXPECT_EQ(txn_count(), before.txns + 1);

  const auto empty = task({{"title", "E"}});
  const auto done =
      task({{"title", "Done task"}, {"status", "done"}, {"completed_at", "2024-01-01T00:00:00Z"}});
  const auto ticked = step(done, "ticked", 1, true);
  set(EntityKind::Step, ticked, "done_at", "2023-12-31T00:00:00Z");
  step(done, "open", 2);
  ok(task_into(db(), done, empty));
  // The finished task gives a ticked step that takes its completed_at as the done time. Its own
  // steps follow in order and keep their own state and time.
  EXPECT_EQ(steps_of(empty), (Rows{"Done task 1.0 1 2024-01-01T00:00:00Z",
                                   "ticked 2.0 1 2023-12-31T00:00:00Z", "open 3.0 0 -"}));
  // The task's own step rows stay with it.
  EXPECT_EQ(steps_of(done).size(), 2u);

  const auto other = task({{"title", "O"}});
  ok(task_into(
      db(),
      task({{"title", "Capital"}, {"status", "Done"}, {"completed_at", "2024-01-01T00:00:00Z"}}),
      other));
  // Status is compared with respect to case: "Done" is not "done", so the step is open and the
  // completion time is not carried.
  EXPECT_EQ(steps_of(other), (Rows{"Capital 1.0 0 -"}));
}

TEST_F(TaskIntoTest, AttachmentsMoveAndKeepTheirPath) {
  const auto target = task({{"title", "G"}});
  const auto t = task({{"title", "T"}, {"notes", "n"}});
  const auto a = attachment(t, "scan.pdf");
  const auto gone = attachment(t, "old.pdf");
  set(EntityKind::Attachment, gone, "deleted", 1);
  ok(task_into(db(), t, target));
  EXPECT_EQ(field(EntityKind::Attachment, a, "task_id"), target);
  EXPECT_EQ(field(EntityKind::Attachment, a, "path"), "f1/scan.pdf");
  // A deleted attachment is not moved and still points at the old task.
  EXPECT_EQ(field(EntityKind::Attachment, gone, "task_id"), t);

  // One Undo: the task with its attachment back, the step and the notes gone.
  ok(undo_last(db()));
  EXPECT_TRUE(is_live(EntityKind::Task, t));
  EXPECT_EQ(field(EntityKind::Attachment, a, "task_id"), t);
  EXPECT_EQ(steps_of(target), Rows{});
  EXPECT_EQ(notes(target), "");
}

TEST_F(TaskIntoTest, RefusalsWriteNothing) {
  const auto target = task({{"title", "G"}});
  const auto gone = task({{"title", "Gone"}});
  set(EntityKind::Task, gone, "deleted", 1);
  const auto repeats = task({{"title", std::string(41, 'r')}, {"recurrence", "{}"}});
  struct Case {
    std::string task, target;
    std::string message;
  };
  // A task can't be nested in itself, and any recurrence refuses it, even an empty object. The
  // message shortens the 41-character title to 40 plus dots. Deleted tasks count as missing on
  // both sides.
  const Case cases[] = {
      {target, target, "a task can't go inside itself"},
      {"nope", target, "Query returned no rows"},
      {gone, target, "Query returned no rows"},
      {repeats, target, "\"" + std::string(40, 'r') + "...\" repeats, and a step can't repeat"},
      {task({{"title", "T"}}), gone, "Query returned no rows"},
  };
  for (const auto& c : cases) {
    expect_refused([&] { return task_into(db(), c.task, c.target); }, c.message);
  }
}

}  // namespace
}  // namespace brindo
