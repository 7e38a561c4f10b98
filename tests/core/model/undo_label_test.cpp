/*
 * Pins down the pieces that undo labels are built from. shorten_title trims and cuts a title,
 * quoted_label puts the result in quotes after a verb, and list_display_name turns a list key into
 * the name shown. These work on plain text, while read_text_field and read_item_name read from the
 * store, so their tests use the ModelWriteTest fixture.
 */
#include "core/model/undo_label.h"

#include <gtest/gtest.h>

#include "model_write_fixture.h"

namespace brindo {
namespace {

using testing::ModelWriteTest;
using testing::ok;

std::string repeat(std::string_view unit, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += unit;
  return out;
}

struct ShortenCase {
  const char* name;
  std::string title;
  std::string expected;
};

// The limit counts code points, not bytes: 40 euro signs take 120 bytes and stay whole. The cut
// does not respect joined characters, so a combining mark or the rest of an emoji sequence can be
// lost. The result is not trimmed again: 39 letters, a blank and "tail" end in a blank before the
// dots.
TEST(ShortenTitle, CountsCodePointsAfterTrimming) {
  const std::string forty = repeat("a", 40);
  const std::string euro40 = repeat("\u20ac", 40);  // three bytes each
  const ShortenCase cases[] = {
      {"empty", "", ""},
      {"white space only", " \t\n\u3000\u00a0", ""},
      {"blanks around", "  Buy milk  ", "Buy milk"},
      {"exactly 40", forty, forty},
      {"41 becomes 40 and dots", forty + "b", forty + "..."},
      {"40 three-byte characters stay whole", euro40, euro40},
      {"41 three-byte characters", euro40 + "\u20ac", euro40 + "..."},
      {"trimmed first, then cut", "   " + repeat("x", 45), repeat("x", 40) + "..."},
      {"45 code points with blanks in front are 42 after trimming", "   " + repeat("y", 42),
       repeat("y", 40) + "..."},
      {"a blank as 40th code point stays", repeat("z", 39) + " tail", repeat("z", 39) + " ..."},
      {"Unicode spaces at both ends", "\u2028\u0085Title\u2003\u000b", "Title"},
      {"cut between a letter and its combining mark", repeat("e", 39) + "e\u0301",
       repeat("e", 40) + "..."},
      {"cut inside an emoji sequence", repeat("h", 39) + "\U0001F469\u200D\U0001F4BB",
       repeat("h", 39) + "\U0001F469..."},
      {"inner white space kept", "a  \t b", "a  \t b"},
  };
  for (const auto& c : cases) EXPECT_EQ(shorten_title(c.title), c.expected) << c.name;
}

TEST(ShortenTitle, QuotedLabelWrapsTheShortTitle) {
  EXPECT_EQ(quoted_label("Complete", "  Pay rent "), "Complete \"Pay rent\"");
  EXPECT_EQ(quoted_label("Delete", "   "), "Delete \"\"");
  EXPECT_EQ(quoted_label("Add", repeat("q", 60)), "Add \"" + repeat("q", 40) + "...\"");
}

// Keys must match exactly, so a different case or a trailing blank gives the fallback "list".
TEST(ListDisplayName, KnowsTheFiveListsExactly) {
  const std::pair<const char*, const char*> cases[] = {
      {"inbox", "Inbox"},
      {"next", "Next Actions"},
      {"waiting", "Waiting For"},
      {"someday", "Someday/Maybe"},
      {"reminders", "Reminders"},
      {"Next", "list"},
      {"", "list"},
      {"INBOX", "list"},
      {"inbox ", "list"},
  };
  for (const auto& [key, shown] : cases) EXPECT_EQ(list_display_name(key), shown) << key;
}

using ReadTextFieldTest = ModelWriteTest;

// A missing row, NULL and a number read as empty text, so a caller cannot tell them apart from an
// empty field.
TEST_F(ReadTextFieldTest, GivesTextOrEmpty) {
  const auto task = make(EntityKind::Task, {{"title", "Call Ann"}});
  EXPECT_EQ(ok(read_text_field(db(), EntityKind::Task, task, "title")), "Call Ann");
  EXPECT_EQ(ok(read_text_field(db(), EntityKind::Task, "no-such-id", "title")), "");
  EXPECT_EQ(ok(read_text_field(db(), EntityKind::Task, task, "due")), "");        // NULL
  EXPECT_EQ(ok(read_text_field(db(), EntityKind::Task, task, "important")), "");  // a number
}

// The field name is checked before the row matters: no task x was made, yet the result is an error
// and not the empty text that an unknown id gives.
TEST_F(ReadTextFieldTest, RefusesAFieldTheKindLacks) {
  auto r = read_text_field(db(), EntityKind::Task, "x", "icon");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "task has no field icon");
  // The naming field of a context is `name`; a context has no `title`.
  EXPECT_EQ(read_item_name(db(), EntityKind::TaskContext, "a:b").error().message(),
            "task_context has no field title");
  EXPECT_EQ(item_name_field(EntityKind::Context), "name");
  EXPECT_EQ(item_name_field(EntityKind::Step), "title");
}

}  // namespace
}  // namespace brindo
