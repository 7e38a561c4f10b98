/*
 * Checks which undo label update_task gives to a change. Each parameter holds the change, the
 * expected label and any values the task needs beforehand. The test builds a project with one
 * member and a task in it, applies the change and expects one new transaction with that label. The
 * label follows the change asked for, even where update_task also writes other fields, such as the
 * due date that comes with a new repeat rule.
 */
#include <gtest/gtest.h>

#include "core/model/update_task.h"
#include "edit_fixture.h"

namespace brindo::testing {
namespace {

struct LabelCase {
  const char* name;
  FieldChanges change;
  const char* label;
  FieldValues before = {};  // task fields that make the change a real one
};

// GoogleTest finds this function through the namespace of LabelCase and prints the case name
// instead of raw bytes when a case fails.
void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

// The leading :: is needed because testing alone would mean brindo::testing here.
class UpdateTaskLabelTest : public EditTest, public ::testing::WithParamInterface<LabelCase> {};

// The task is titled "  Call the plumber about the leaking kitchen tap  " (46 code points
// after trimming) in a project where person ab12 is the member Ann.
TEST_P(UpdateTaskLabelTest, OneChangedFieldNamesTheChange) {
  const auto& c = GetParam();
  const std::string project = make(EntityKind::Project, {{"title", "House"}});
  // The member's id is the project id, a colon and the person. So ab12 is found as Ann, while CD34
  // has no such row and is shown as someone.
  make_with_id(EntityKind::Member, project + ":ab12",
               {{"project_id", project}, {"person", "ab12"}, {"name", "Ann"}});
  FieldValues fields = {{"title", "  Call the plumber about the leaking kitchen tap  "},
                        {"list", "next"},
                        {"project_id", project},
                        {"my_day", "2026-03-01"}};
  // Appended last so that they override the defaults: list_next gives list twice, and only if
  // someday wins over next is the move to next a real change that makes a transaction.
  fields.insert(fields.end(), c.before.begin(), c.before.end());
  const std::string id = task(fields);
  const auto txns = txn_count();

  ok(update_task(db(), id, c.change));
  EXPECT_EQ(txn_count(), txns + 1);
  EXPECT_EQ(last_label(), c.label);
}

// A macro, because adjacent string literals are joined at compile time and a variable cannot take
// part in that. The text is the first 40 of the title's 46 code points plus dots.
#define T "\"Call the plumber about the leaking kitch...\""

// The case names become parts of test names, so they must be unique and use only letters, digits
// and underscores. Setting later to 0 needs no prepared value, since a new task does not start at
// 0; setting it to 1 does.
INSTANTIATE_TEST_SUITE_P(
    EveryField, UpdateTaskLabelTest,
    ::testing::Values(
        LabelCase{"title", {{"title", ""}}, "Rename " T},
        LabelCase{"notes", {{"notes", "Ask for Tuesday"}}, "Edit notes of " T},
        LabelCase{"list_inbox", {{"list", "inbox"}}, "Move " T " to Inbox"},
        LabelCase{"list_waiting", {{"list", "waiting"}}, "Move " T " to Waiting For"},
        LabelCase{"list_someday", {{"list", "someday"}}, "Move " T " to Someday/Maybe"},
        LabelCase{"list_reminders", {{"list", "reminders"}}, "Move " T " to Reminders"},
        LabelCase{
            "list_next", {{"list", "next"}}, "Move " T " to Next Actions", {{"list", "someday"}}},
        LabelCase{"due", {{"due", "2026-03-09"}}, "Change due date of " T},
        LabelCase{"defer_until", {{"defer_until", "2026-03-09"}}, "Schedule " T},
        LabelCase{"my_day_null", {{"my_day", nullptr}}, "Remove " T " from Today"},
        LabelCase{"my_day_empty", {{"my_day", ""}}, "Remove " T " from Today"},
        LabelCase{"my_day_day", {{"my_day", "2026-03-05"}}, "Add " T " to Today"},
        LabelCase{"later_true", {{"later", true}}, "Later: " T, {{"later", 0}}},
        LabelCase{"later_1", {{"later", 1}}, "Later: " T, {{"later", 0}}},
        LabelCase{"later_false", {{"later", false}}, "Next action: " T},
        LabelCase{"later_0", {{"later", 0}}, "Next action: " T},
        LabelCase{"urgent_true", {{"urgent", true}}, "Mark " T " urgent"},
        LabelCase{"urgent_1", {{"urgent", 1}}, "Mark " T " urgent"},
        LabelCase{"urgent_0", {{"urgent", 0}}, "Mark " T " not urgent", {{"urgent", 1}}},
        LabelCase{"urgent_false", {{"urgent", false}}, "Mark " T " not urgent", {{"urgent", 1}}},
        LabelCase{"important_true", {{"important", true}}, "Star " T},
        LabelCase{"important_1", {{"important", 1}}, "Star " T},
        LabelCase{"important_0", {{"important", 0}}, "Unstar " T, {{"important", 1}}},
        LabelCase{"area_id", {{"area_id", "a1"}}, "Change area of " T},
        LabelCase{"project_id", {{"project_id", nullptr}}, "Change project of " T},
        LabelCase{"recurrence",
                  {{"recurrence", R"({"kind":"daily","interval":1})"}},
                  "Change repeat of " T},
        LabelCase{"waiting_for", {{"waiting_for", "Bob"}}, "Edit waiting-for of " T},
        LabelCase{"assignee_null",
                  {{"assignee", nullptr}},
                  "Give " T " to anyone",
                  {{"assignee", "ab12"}}},
        LabelCase{
            "assignee_empty", {{"assignee", ""}}, "Give " T " to anyone", {{"assignee", "ab12"}}},
        LabelCase{"assignee_member", {{"assignee", "ab12"}}, "Give " T " to Ann"},
        LabelCase{"assignee_stranger", {{"assignee", "CD34"}}, "Give " T " to someone"},
        LabelCase{"sort", {{"sort", 7}}, "Edit " T},
        LabelCase{"reminder_at", {{"reminder_at", "2026-03-06T09:00"}}, "Edit " T},
        LabelCase{"two_fields", {{"title", "Plumber"}, {"notes", "Tuesday"}}, "Edit " T}),
    [](const auto& info) { return std::string(info.param.name); });

#undef T

}  // namespace
}  // namespace brindo::testing
