/*
 * Exercises edits of a project through update_project. The changes are checked as a whole first;
 * only then are the values written, together with a completion time that follows the status, under
 * an undo label chosen from the change. The tests compare stored fields, rows of the change log
 * and the label. Refused or empty edits have to leave the store as it was.
 */
#include "core/model/update_project.h"

#include <gtest/gtest.h>

#include "edit_fixture.h"

namespace brindo::testing {
namespace {

// 2026-03-05T07:08:09Z, the temporary store's fixed "now".
constexpr const char* kNow = "2026-03-05T07:08:09Z";

class UpdateProjectTest : public EditTest {
 protected:
  // Initialized for each test before SetUp runs, so the store must be ready once EditTest is
  // constructed. Labels trim the blanks around the title, while the stored text keeps them.
  std::string home_ = project({{"title", "  Paint the house  "},
                               {"status", "done"},
                               {"completed_at", "2026-01-01T00:00:00Z"}});
};

struct StatusCase {
  Json status;
  const char* label;
  Json completed_at;  // after the edit
};

TEST_F(UpdateProjectTest, StatusChoosesLabelAndCompletionTime) {
  // Only the exact text done sets the completion time. The other texts clear it, even unknown ones
  // such as Done, which are stored as given under the general label.
  const StatusCase cases[] = {
      {"active", "Activate project \"Paint the house\"", nullptr},
      {"done", "Complete project \"Paint the house\"", kNow},
      {"someday", "Move project \"Paint the house\" to Someday", nullptr},
      {"dropped", "Drop project \"Paint the house\"", nullptr},
      {"Done", "Edit project \"Paint the house\"", nullptr},
      {"", "Edit project \"Paint the house\"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status.dump());
    set(EntityKind::Project, home_, "status", "flux");
    set(EntityKind::Project, home_, "completed_at", "2026-01-01T00:00:00Z");
    // With status flux and an old completion time in place, each case changes both fields, so
    // exactly two rows must follow this mark, status first.
    const auto before = last_change();
    ok(update_project(db(), home_, {{"status", c.status}}));
    EXPECT_EQ(last_label(), c.label);
    EXPECT_EQ(field(EntityKind::Project, home_, "status"), c.status);
    EXPECT_EQ(field(EntityKind::Project, home_, "completed_at"), c.completed_at);
    const Rows rows = changes(before);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].starts_with("project status ")) << rows[0];
    EXPECT_TRUE(rows[1].starts_with("project completed_at ")) << rows[1];
  }
}

TEST_F(UpdateProjectTest, OtherFieldsKeepCompletionTimeAndLabelTheOldTitle) {
  const auto before = last_change();
  ok(update_project(db(), home_, {{"title", "Repaint"}, {"notes", "two coats"}}));
  EXPECT_EQ(last_label(), "Edit project \"Paint the house\"");
  // A row shows the field, its old value and its new value. Notes comes before title although the
  // call names title first.
  EXPECT_EQ(changes(before), (Rows{R"(project notes "" "two coats")",
                                   R"(project title "  Paint the house  " "Repaint")"}));
  EXPECT_EQ(field(EntityKind::Project, home_, "completed_at"), "2026-01-01T00:00:00Z");
}

TEST_F(UpdateProjectTest, NullDueClearsIt) {
  set(EntityKind::Project, home_, "due", "2026-04-01");
  ok(update_project(db(), home_, {{"due", nullptr}, {"sort", 2.5}, {"area_id", "a1"}}));
  EXPECT_EQ(field(EntityKind::Project, home_, "due"), nullptr);
  EXPECT_EQ(field(EntityKind::Project, home_, "sort"), 2.5);
  EXPECT_EQ(field(EntityKind::Project, home_, "area_id"), "a1");
}

TEST_F(UpdateProjectTest, RefusalsWriteNothing) {
  struct Case {
    FieldChanges changes;
    const char* message;
  };
  // With several bad fields the first by name is reported: deleted before zeta, due before title.
  // Valid fields beside a bad one must not be written either.
  const Case cases[] = {
      {{{"completed_at", kNow}}, "project field completed_at is not editable"},
      {{{"title", "x"}, {"icon", "star"}}, "project field icon is not editable"},
      {{{"status", "done"}, {"zeta", 1}, {"deleted", 1}}, "project field deleted is not editable"},
      {{{"status", nullptr}}, "project field status needs text"},
      {{{"title", 3}}, "project field title needs text"},
      {{{"sort", "1"}}, "project field sort needs a number"},
      {{{"due", true}, {"title", 3}}, "project field due needs text or null"},
      {{{"title", "x"}, {"status", "done"}, {"notes", nullptr}}, "project field notes needs text"},
  };
  const auto before = written();
  for (const auto& c : cases) {
    auto r = update_project(db(), home_, c.changes);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), c.message);
  }
  EXPECT_EQ(written(), before);
}

TEST_F(UpdateProjectTest, MissingProjectFailsAndEmptyChangesWriteNothing) {
  const auto before = written();
  // An empty set of changes succeeds without needing the project, so even an unknown id passes.
  ok(update_project(db(), "nope", {}));
  ok(update_project(db(), home_, {}));
  auto r = update_project(db(), "nope", {{"notes", "x"}, {"status", "done"}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "project nope does not exist");
  EXPECT_EQ(written(), before);
}

}  // namespace
}  // namespace brindo::testing
