// The reminder style, the sample reminder, and the answers of the phone edition's calendar and
// clipboard commands on this desktop.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_fixture.h"
#include "commands/store_access/store_line.h"
#include "support/result_asserts.h"

namespace brindo {
namespace {

using testing::ArgumentCase;

// Runs the reminder, calendar and Apple import commands by name through the shared fixture and
// compares each answer, as text, with the exact JSON or error expected. Beside the answers, the
// tests watch what a command leaves behind: the transaction count, the wake count and the samples
// the recording desktop collected. Counts are taken before a call and compared after it, so the
// order of calls within a test matters.
class ReminderCommandsTest : public testing::CommandFixture {};

// Both calendar_info and calendar_set must answer this whole object, so a name sent by the caller,
// such as "Work", must not come back in cal_name.
constexpr std::string_view kNoCalendar =
    R"({"here":false,"on":false,"cal_name":"","status":"","calendars":[]})";

TEST_F(ReminderCommandsTest, RunOnWorkersUnderTheirStoreLines) {
  testing::expect_worker_commands({{"remind_style", store_line::kRemindStyle},
                                   {"set_remind_style", store_line::kSetRemindStyle},
                                   {"try_reminder", store_line::kTryReminder},
                                   {"calendar_info", 0},
                                   {"calendar_set", 0},
                                   {"calendar_now", 0}});
}

// Follows one stored style through reading, refusal, change and trial. Later steps depend on the
// style the earlier ones left stored.
TEST_F(ReminderCommandsTest, TheStyleIsStoredOnThisDeviceAndTried) {
  EXPECT_EQ(call("remind_style"), R"({"style":"stay","can_stay":true})");
  EXPECT_EQ(call("try_reminder"), "null");

  // Names match exactly: a different case, a space on either side or an empty string is refused,
  // and the refused text is quoted unchanged in the error.
  for (const char* bad : {"Silent", " sound", "sound ", "", "loud"}) {
    EXPECT_EQ(call("set_remind_style", {{"style", bad}}),
              "error: unknown reminder style '" + std::string(bad) + "'");
  }
  // The refusals above must leave the stored style as it was.
  EXPECT_EQ(call("remind_style"), R"({"style":"stay","can_stay":true})");

  const auto txns = txn_count();
  // The change must wake exactly once yet add no transaction, so both counts are read just before
  // it.
  const int wakes = wakes_;
  EXPECT_EQ(call("set_remind_style", {{"style", "silent"}}), "null");
  EXPECT_EQ(wakes_, wakes + 1);
  EXPECT_EQ(txn_count(), txns);  // device-local: no change to sync
  EXPECT_EQ(call("remind_style"), R"({"style":"silent","can_stay":true})");
  EXPECT_EQ(call("try_reminder"), "null");

  // With the style off, try_reminder still answers null but shows nothing. Three trials therefore
  // leave two samples: "stay" from the first and "silent" from the second.
  EXPECT_EQ(call("set_remind_style", {{"style", "off"}}), "null");
  EXPECT_EQ(call("try_reminder"), "null");
  EXPECT_EQ(desktop_.samples(), (std::vector<std::string>{"stay", "silent"}));

  // Writes a value straight to the store that set_remind_style would refuse. Reading must fall
  // back to "stay" instead of failing or passing "loud" on.
  ASSERT_OK(meta_set(store(), "remind_style", "loud"));
  EXPECT_EQ(call("remind_style"), R"({"style":"stay","can_stay":true})");
}

TEST_F(ReminderCommandsTest, TheCalendarIsNotHere) {
  const auto txns = txn_count();
  EXPECT_EQ(call("calendar_info", {{"list", true}}), kNoCalendar);
  EXPECT_EQ(call("calendar_info", {{"list", false}}), kNoCalendar);
  EXPECT_EQ(call("calendar_set", {{"cal", nullptr}, {"name", ""}}), kNoCalendar);
  EXPECT_EQ(call("calendar_set", {{"cal", "work"}, {"name", "Work"}}), kNoCalendar);
  // Leaving out cal is accepted, just as null is; only name is required, as the argument cases
  // below show.
  EXPECT_EQ(call("calendar_set", {{"name", "Work"}}), kNoCalendar);
  EXPECT_EQ(call("calendar_now"), "null");
  EXPECT_EQ(txn_count(), txns);
  EXPECT_EQ(wakes_, 0);
}

TEST_F(ReminderCommandsTest, ApplesAreImportedOnThePhone) {
  EXPECT_EQ(call("apple_connect"),
            "error: Apple Reminders are imported on the iPhone: Settings there, Import from "
            "Apple Reminders.");
  EXPECT_EQ(call_text("apple_import", R"({"rules":{},"done":true,"empty":false})"),
            "error: Nothing to import: open Import from Apple Reminders again.");
}

TEST_F(ReminderCommandsTest, ArgumentsAreCheckedFirst) {
  // Where several keys are read, the error names the first that fails, so each row gives good
  // values for the keys before it.
  const ArgumentCase cases[] = {
      {"set_remind_style", "{}",
       "invalid args `style` for command `set_remind_style`: command set_remind_style missing "
       "required key style"},
      {"set_remind_style", R"({"style":1})",
       "invalid args `style` for command `set_remind_style`: invalid type: integer `1`, "
       "expected a string"},
      {"calendar_info", "{}",
       "invalid args `list` for command `calendar_info`: command calendar_info missing "
       "required key list"},
      {"calendar_info", R"({"list":"yes"})",
       "invalid args `list` for command `calendar_info`: invalid type: string \"yes\", "
       "expected a boolean"},
      {"calendar_set", R"({"cal":7,"name":"x"})",
       "invalid args `cal` for command `calendar_set`: invalid type: integer `7`, expected a "
       "string"},
      {"calendar_set", R"({"cal":"x"})",
       "invalid args `name` for command `calendar_set`: command calendar_set missing required "
       "key name"},
      {"apple_import", R"({"rules":{},"done":true})",
       "invalid args `empty` for command `apple_import`: command apple_import missing "
       "required key empty"},
      {"apple_import", R"({"rules":{},"done":true,"empty":"no"})",
       "invalid args `empty` for command `apple_import`: invalid type: string \"no\", "
       "expected a boolean"},
  };
  expect_rejected_before_store(cases);
}

}  // namespace
}  // namespace brindo
