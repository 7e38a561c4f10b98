/*
 * Tests tagging and untagging a task with a context through set_context: the link row it writes,
 * the move of an inbox task to next, and the label and transaction left for undo. The fixture
 * makes one context; a test adds its own task, calls set_context and compares the change log and
 * the transaction count with marks read earlier. Read those marks after the task is made, so that
 * setup cannot mix into the result.
 */
#include "core/model/context_tags.h"

#include <gtest/gtest.h>

#include "model_write_fixture.h"

namespace brindo {
namespace {

using testing::ModelWriteTest;
using testing::ok;
using testing::Rows;

class ContextTagsTest : public ModelWriteTest {
 protected:
  void SetUp() override { context_ = make(EntityKind::Context, {{"name", "@phone"}}); }
  std::string task(const char* list, const char* title = "Call Ann") {
    return make(EntityKind::Task, {{"title", title}, {"list", list}});
  }
  // Counts deleted links too, so 1 after tag, untag and tag proves that the old row was used
  // again.
  std::int64_t link_rows() {
    return db().conn.query_value<std::int64_t>("SELECT COUNT(*) FROM task_contexts").value();
  }
  std::string context_;
};

TEST_F(ContextTagsTest, TaggingAnInboxTaskMovesItToNext) {
  const auto t = task("inbox");
  const auto txns = txn_count();
  const auto before = last_change();
  ok(set_context(db(), t, context_, true));
  EXPECT_EQ(txn_count(), txns + 1);
  EXPECT_EQ(last_label(), "Tag \"Call Ann\" @phone");
  // The link and the list move share one transaction, so a single undo step covers both. The new
  // link is logged with deleted going from 1 to 0, as if a deleted row had been there before.
  const Rows written = changes(before);
  EXPECT_EQ(written, (Rows{"task_context created_at \"\" \"2026-03-05T07:08:09Z\"",
                           "task_context task_id \"\" \"" + t + "\"",
                           "task_context context_id \"\" \"" + context_ + "\"",
                           "task_context deleted 1 0", "task list \"inbox\" \"next\""}));
  EXPECT_EQ(field(EntityKind::TaskContext, t + ":" + context_, "deleted"), 0);
  EXPECT_EQ(task_context_id(t, context_), t + ":" + context_);
}

TEST_F(ContextTagsTest, OtherListsStay) {
  for (const char* list : {"next", "waiting", "someday", "reminders"}) {
    const auto t = task(list);
    ok(set_context(db(), t, context_, true));
    EXPECT_EQ(field(EntityKind::Task, t, "list"), list);
  }
  // The move goes by the list alone: a done task still in the inbox ends up in next as well.
  const auto done = task("inbox");
  set(EntityKind::Task, done, "status", "done");
  ok(set_context(db(), done, context_, true));
  EXPECT_EQ(field(EntityKind::Task, done, "list"), "next");
}

TEST_F(ContextTagsTest, UntagKeepsTheListAndTagAgainRevivesTheRow) {
  const auto t = task("next");
  ok(set_context(db(), t, context_, true));
  ok(set_context(db(), t, context_, false));
  EXPECT_EQ(last_label(), "Untag \"Call Ann\" @phone");
  EXPECT_EQ(field(EntityKind::TaskContext, t + ":" + context_, "deleted"), 1);
  EXPECT_EQ(field(EntityKind::Task, t, "list"), "next");
  ok(set_context(db(), t, context_, true));
  EXPECT_EQ(link_rows(), 1);
  EXPECT_EQ(field(EntityKind::TaskContext, t + ":" + context_, "deleted"), 0);
}

TEST_F(ContextTagsTest, UntagThatChangesNothingLeavesNoUndoStep) {
  const auto t = task("next");
  const auto txns = txn_count();
  ok(set_context(db(), t, context_, false));  // never tagged
  EXPECT_EQ(link_rows(), 0);
  ok(set_context(db(), t, context_, true));
  ok(set_context(db(), t, context_, false));
  ok(set_context(db(), t, context_, false));  // already untagged
  // Four calls so far, but only the tag and the first untag after it wrote anything, hence 2.
  EXPECT_EQ(txn_count(), txns + 2);
  // A task without a row is no error when untagging.
  ok(set_context(db(), "nope", context_, false));
}

TEST_F(ContextTagsTest, TaggingATaggedPairWritesOnlyCreatedAt) {
  const auto t = task("next");
  ok(set_context(db(), t, context_, true));
  // The clock takes milliseconds: 5000 moves the stamp from 07:08:09 to 07:08:14. The other link
  // fields keep their values and so stay out of the log.
  store_.clock().advance(5000);
  const auto before = last_change();
  ok(set_context(db(), t, context_, true));
  EXPECT_EQ(changes(before), (Rows{"task_context created_at \"2026-03-05T07:08:09Z\" "
                                   "\"2026-03-05T07:08:14Z\""}));
}

TEST_F(ContextTagsTest, MissingRows) {
  const auto t = task("next", "A title that is certainly longer than forty characters");
  // A missing context is no error: the link is still written, and the label ends with the space
  // before an empty name. The title is cut to its first 40 characters, here up to "fo", and gets
  // three dots.
  ok(set_context(db(), t, "no-context", true));
  EXPECT_EQ(last_label(), "Tag \"A title that is certainly longer than fo...\" ");
  EXPECT_EQ(field(EntityKind::TaskContext, t + ":no-context", "deleted"), 0);

  const auto rows = link_rows();
  const auto txns = txn_count();
  // A missing task does fail when tagging, and neither a link nor a transaction remains.
  EXPECT_EQ(set_context(db(), "no-task", context_, true).error().message(),
            "Query returned no rows");
  EXPECT_EQ(link_rows(), rows);
  EXPECT_EQ(txn_count(), txns);
}

// The 40-character cut applies to the title, not to the context name: all 51 characters appear.
TEST_F(ContextTagsTest, LongContextNameStaysWhole) {
  const auto long_context = make(EntityKind::Context, {{"name", "@" + std::string(50, 'c')}});
  ok(set_context(db(), task("next", "T"), long_context, true));
  EXPECT_EQ(last_label(), "Tag \"T\" @" + std::string(50, 'c'));
}

}  // namespace
}  // namespace brindo
