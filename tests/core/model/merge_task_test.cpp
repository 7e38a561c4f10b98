/*
 * Exercises attach_into, which folds a source task into a target: attachments change owner, the
 * title may become a step, notes are carried over and the source stops being live. The tests build
 * rows through the fixture, run the call on the same store and read the outcome back from the rows
 * and the transaction log. Two tables take the title rule and the notes rule apart; the other
 * tests cover a full attach with its undo, and the refusals.
 */
#include "core/model/merge_task.h"

#include <gtest/gtest.h>

#include <vector>

#include "conversion_fixture.h"
#include "core/base/text.h"
#include "core/store/undo.h"

namespace brindo {
namespace {

using testing::ConversionTest;
using testing::ok;
using testing::Rows;

class AttachIntoTest : public ConversionTest {
 protected:
  Json notes(const std::string& id) { return field(EntityKind::Task, id, "notes"); }
};

TEST_F(AttachIntoTest, WhenTheTitleBecomesAStep) {
  struct Case {
    std::string title;
    std::string notes;
    std::vector<std::string> attachments;
    bool step;
  };
  // A title is dropped when it is blank, equals an attachment's name after trimming, or is "shared
  // files" with a count. The count may carry a plus and must fit 64 unsigned bits, so
  // 18446744073709551615 is dropped and the next number becomes a step. A title ending in an
  // ellipsis is dropped when the rest begins the trimmed notes: dots after the ellipsis character
  // are accepted, the reverse order is not, and a title of nothing but dots leaves no text to
  // compare. Comparisons respect case.
  const Case cases[] = {
      {"Shared file", "", {"a.png"}, false},
      {"12 shared files", "", {"a.png"}, false},
      {"+3 shared files", "", {"a.png"}, false},
      {"18446744073709551615 shared files", "", {"a.png"}, false},
      {"18446744073709551616 shared files", "", {"a.png"}, true},
      {"many shared files", "", {"a.png"}, true},
      {"-3 shared files", "", {"a.png"}, true},
      {"+ shared files", "", {"a.png"}, true},
      {" shared files", "", {"a.png"}, true},
      {"report.pdf", "", {"report.pdf"}, false},
      {"  report.pdf ", "", {"x", "report.pdf"}, false},
      {"Report.pdf", "", {"report.pdf"}, true},
      {"   ", "", {"a.png"}, false},
      {"Buy milk", "", {}, false},
      {"Buy milk", "From the corner shop", {}, true},
      {"Call the bank about the loan...", "  Call the bank about the loan and the card", {}, false},
      {"Call the bank about the loan\u2026", "Call the bank about the loan and the card", {}, false},
      {"Call the bank \u2026......", "Call the bank about it", {}, false},
      {"Call the bank ...\u2026", "Call the bank about it", {}, true},
      {"...", "... and more", {}, true},
      {"Call the bank", "call the bank", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title + " / " + c.notes);
    const auto target = task({{"title", "G"}});
    const auto source = task({{"title", c.title}, {"notes", c.notes}});
    for (const auto& name : c.attachments) attachment(source, name);
    ok(attach_into(db(), source, target));
    // The step holds the trimmed title at position 1.0, because the target is new in every round
    // and has no steps yet.
    const Rows want = c.step ? Rows{std::string(trim_white_space(c.title)) + " 1.0 0 -"} : Rows{};
    EXPECT_EQ(steps_of(target), want);
    EXPECT_FALSE(is_live(EntityKind::Task, source));
  }
}

TEST_F(AttachIntoTest, CarriedNotes) {
  struct Case {
    const char* target_notes;
    const char* title;
    const char* source_notes;
    bool attachment;
    const char* result;
  };
  // With no attachments and blank notes, the trimmed title stands in for the notes. Carried text
  // is trimmed and set off by one blank line, so "List\n\n" gains no extra newlines. With nothing
  // to carry, the target keeps even its trailing white space.
  const Case cases[] = {
      {"", " Buy milk ", "", false, "Buy milk"},
      {"List\n\n", "Buy milk", "", false, "List\n\nBuy milk"},
      {"List", "Buy milk", " From the corner shop\n", false, "List\n\nFrom the corner shop"},
      {"Keep \n", "Shared file", " \n", true, "Keep \n"},
      {"", "Shared file", "caption", true, "caption"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    const auto target = task({{"title", "G"}, {"notes", c.target_notes}});
    const auto source = task({{"title", c.title}, {"notes", c.source_notes}});
    if (c.attachment) attachment(source, "a.png");
    ok(attach_into(db(), source, target));
    EXPECT_EQ(notes(target), c.result);
  }
}

TEST_F(AttachIntoTest, AttachmentsMoveAndStepsAndDatesStay) {
  const auto target = task({{"title", "Trip"}});
  step(target, "Pack", 2.5);
  const auto source =
      task({{"title", "Tickets"}, {"notes", "Seats 4A, 4B"}, {"due", "2024-07-01"}});
  step(source, "Print", 1);
  const auto a = attachment(source, "tickets.pdf");
  const auto before = mark();
  ok(attach_into(db(), source, target));
  EXPECT_EQ(last_label(), "Attach \"Tickets\" to \"Trip\"");
  EXPECT_EQ(txn_count(), before.txns + 1);
  EXPECT_EQ(field(EntityKind::Attachment, a, "task_id"), target);
  EXPECT_EQ(field(EntityKind::Attachment, a, "path"), "f1/tickets.pdf");
  // The new step goes one past the last position, 2.5 + 1 = 3.5, and is not rounded to a whole
  // number.
  EXPECT_EQ(steps_of(target), (Rows{"Pack 2.5 0 -", "Tickets 3.5 0 -"}));
  EXPECT_EQ(notes(target), "Seats 4A, 4B");
  EXPECT_EQ(field(EntityKind::Task, target, "due"), nullptr);
  EXPECT_EQ(steps_of(source), (Rows{"Print 1.0 0 -"}));

  // One Undo: the source and its attachment back, the title step and the notes gone.
  ok(undo_last(db()));
  EXPECT_TRUE(is_live(EntityKind::Task, source));
  EXPECT_EQ(field(EntityKind::Attachment, a, "task_id"), source);
  EXPECT_EQ(steps_of(target), (Rows{"Pack 2.5 0 -"}));
  EXPECT_EQ(notes(target), "");
}

TEST_F(AttachIntoTest, RefusalsWriteNothing) {
  const auto target = task({{"title", "G"}});
  const auto gone = task({{"title", "Gone"}});
  set(EntityKind::Task, gone, "deleted", 1);
  struct Case {
    std::string source, target;
    const char* message;
  };
  // A deleted row gives the same error as an id that was never inserted, whether it is the source
  // or the target.
  const Case cases[] = {
      {target, target, "that is the same task"},
      {gone, target, "Query returned no rows"},
      {target, gone, "Query returned no rows"},
      {"nope", target, "Query returned no rows"},
  };
  for (const auto& c : cases) {
    expect_refused([&] { return attach_into(db(), c.source, c.target); }, c.message);
  }
}

}  // namespace
}  // namespace brindo
