/*
 * Checks that a single undo takes back an edit, a completion or a project status together with the
 * changes that follow from them. Each test makes its rows, takes a snapshot of the live rows,
 * makes one change and calls the undo helper, which compares the label and a second snapshot. The
 * snapshot must come right before the change, since just one transaction is undone.
 */
#include <gtest/gtest.h>

#include "core/model/complete.h"
#include "core/model/update_project.h"
#include "core/model/update_task.h"
#include "core/store/undo.h"
#include "core/store/value.h"
#include "edit_fixture.h"
#include "support/result_asserts.h"

namespace brindo::testing {
namespace {

class EditUndoTest : public EditTest {
 protected:
  // Every live row of the tables an edit touches, all columns, as JSON texts.
  Rows live_rows() {
    // Ordering by id gives two snapshots the same sequence, so they can be compared as plain
    // lists. Deleted rows are left out: a row that an undo marks as deleted looks the same as one
    // never written.
    Rows out;
    for (const char* table : {"tasks", "projects", "steps", "completions"}) {
      auto stmt = db().conn.prepare(std::string("SELECT * FROM ") + table +
                                    " WHERE deleted = 0 ORDER BY id");
      EXPECT_TRUE(stmt);
      while (stmt->step().value()) {
        Json row = Json::array();
        for (int c = 0; c < stmt->column_count(); ++c)
          row.push_back(sql_to_json(stmt->column_value(c)));
        out.push_back(std::string(table) + " " + json_compact(row));
      }
    }
    return out;
  }
  // Expects the change under test to be the last transaction; `label` tells whether the right one
  // was undone.
  void expect_one_undo_restores(const Rows& before, const std::string& label) {
    auto undone = ASSERT_VALUE(undo_last(db()));
    EXPECT_EQ(undone, std::optional<std::string>(label));
    EXPECT_EQ(live_rows(), before);
  }
};

TEST_F(EditUndoTest, OneUndoTakesBackAnEditWithItsFollowOnChanges) {
  const std::string area = make(EntityKind::Area, {{"title", "Home"}});
  const std::string house = project({{"title", "House"}, {"area_id", area}});
  // The mate comes first in the project, so marking the task a next action keeps it up too.
  const std::string mate =
      task({{"title", "Mate"}, {"list", "next"}, {"project_id", house}, {"sort", 1}});
  const std::string id =
      task({{"title", "Tap"},
            {"list", "next"},
            {"project_id", house},
            {"sort", 2},
            {"due", "2026-03-31"},
            {"reminder_at", "2026-03-30T09:00"},
            {"recurrence", R"({"kind":"absoluteMonthly","interval":1,"dayOfMonth":31})"}});
  const Rows before = live_rows();
  // One edit with several effects. The due date moves from 03-31 to 04-15, and the reminder, one
  // day ahead at 09:00, follows to 04-14T09:00. Leaving the project hands the task the project's
  // area. Setting later to 0 reaches the mate too.
  ok(update_task(db(), id, {{"due", "2026-04-15"}, {"project_id", nullptr}, {"later", 0}}));
  EXPECT_EQ(field(EntityKind::Task, mate, "later"), 0);
  EXPECT_EQ(field(EntityKind::Task, id, "area_id"), area);
  EXPECT_EQ(field(EntityKind::Task, id, "reminder_at"), "2026-04-14T09:00");
  expect_one_undo_restores(before, "Edit \"Tap\"");
}

TEST_F(EditUndoTest, OneUndoTakesBackARepeatingCompletion) {
  const std::string id = task({{"title", "Water"},
                               {"list", "next"},
                               {"recurrence", R"({"kind":"daily","interval":1})"},
                               {"due", "2026-03-05"},
                               {"my_day", "2026-03-05"},
                               {"reminder_at", "2026-03-05T08:00"}});
  make(EntityKind::Step, {{"task_id", id}, {"title", "Fill can"}, {"done", 1}});
  const Rows before = live_rows();
  ok(complete(db(), id));
  expect_one_undo_restores(before, "Complete \"Water\"");

  // Completing the same occurrence again brings back the same completion row.
  ok(complete(db(), id));
  // The count includes deleted rows, so 1 means the second completion did not add another. The id
  // is built from the task id and the due date of the occurrence, which the undo had put back to
  // 2026-03-05.
  EXPECT_EQ(db().conn.query_value<std::int64_t>("SELECT COUNT(*) FROM completions").value(), 1);
  EXPECT_EQ(field(EntityKind::Completion, id + ":2026-03-05", "deleted"), 0);
}

TEST_F(EditUndoTest, OneUndoTakesBackAProjectStatus) {
  const std::string house = project({{"title", "House"}});
  const Rows before = live_rows();
  // Setting the status to done gets a label of its own, not the "Edit" label of a task update.
  ok(update_project(db(), house, {{"status", "done"}}));
  expect_one_undo_restores(before, "Complete project \"House\"");
}

}  // namespace
}  // namespace brindo::testing
