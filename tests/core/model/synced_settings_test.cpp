/*
 * Exercises settings that are stored as rows under a key: reading and writing them in general, the
 * Home value, and the choice of where reminders show. Writes carry a label for undo, so the tests
 * look at recorded changes, labels and transaction counts besides the value read back. The
 * reminders choice is a set of three flags kept as JSON text under one key.
 */
#include "core/model/synced_settings.h"

#include <gtest/gtest.h>

#include "model_write_fixture.h"

namespace brindo {
namespace {

using testing::ModelWriteTest;
using testing::ok;
using testing::Rows;

using SyncedSettingsTest = ModelWriteTest;

TEST_F(SyncedSettingsTest, FreshDatabaseReadsNothing) {
  // A missing row is not an error: it reads as no value, and the reminders choice as all flags
  // false.
  EXPECT_EQ(ok(read_setting(db(), "home")), std::nullopt);
  EXPECT_EQ(ok(read_reminders_show(db())), RemindersShow{});
}

TEST_F(SyncedSettingsTest, HomeIsCreatedChangedAndLeftAlone) {
  ok(set_home(db(), "[\"today\"]", "Change Home"));
  // A new row is recorded as changes from a blank, deleted one: created_at was empty, value was
  // null and deleted goes from 1 to 0.
  EXPECT_EQ(changes(), (Rows{"setting created_at \"\" \"2026-03-05T07:08:09Z\"",
                             "setting value null \"[\\\"today\\\"]\"", "setting deleted 1 0"}));
  EXPECT_EQ(ok(read_setting(db(), "home")), "[\"today\"]");

  const auto before = last_change();
  ok(set_home(db(), "[\"inbox\"]", "Show Inbox on Home"));
  EXPECT_EQ(changes(before), (Rows{"setting value \"[\\\"today\\\"]\" \"[\\\"inbox\\\"]\""}));
  // The value is already stored, so nothing is recorded and the label "Again" never shows up.
  ok(set_home(db(), "[\"inbox\"]", "Again"));
  EXPECT_EQ(labels(), (Rows{"Change Home", "Show Inbox on Home"}));
}

TEST_F(SyncedSettingsTest, DeletedRowComesBack) {
  ok(set_home(db(), "a", "one"));
  set(EntityKind::Setting, "home", "deleted", 1);
  EXPECT_EQ(ok(read_setting(db(), "home")), std::nullopt);
  store_.clock().advance(2000);
  // Writing to a deleted setting revives the row with a new created_at, two seconds after the
  // clock's starting time of 07:08:09.
  ok(set_home(db(), "b", "two"));
  EXPECT_EQ(ok(read_setting(db(), "home")), "b");
  EXPECT_EQ(field(EntityKind::Setting, "home", "created_at"), "2026-03-05T07:08:11Z");
}

TEST_F(SyncedSettingsTest, RemindersShowLabels) {
  struct Case {
    RemindersShow from, to;
    const char* label;
  };
  const RemindersShow none{}, today{.today = true}, all{true, true, true};
  // A change of exactly one flag names its place and direction. Two or three changed flags, or
  // none, give the general text.
  const Case cases[] = {
      {none, today, "Show reminders on Today"},
      {none, {.scheduled = true}, "Show reminders on Scheduled"},
      {all, {true, true, false}, "Take reminders off the calendar"},
      {today, none, "Take reminders off Today"},
      {none, {true, true, false}, "Change where reminders show"},
      {none, all, "Change where reminders show"},
      {today, today, "Change where reminders show"},
  };
  for (const auto& c : cases) EXPECT_EQ(reminders_show_label(c.from, c.to), c.label);
}

TEST_F(SyncedSettingsTest, RemindersShowIsStoredAsCompactJson) {
  ok(set_reminders_show(db(), {.today = true}));
  EXPECT_EQ(last_label(), "Show reminders on Today");
  EXPECT_EQ(ok(read_setting(db(), "reminders_show")),
            R"({"today":true,"scheduled":false,"calendar":false})");
  EXPECT_EQ(ok(read_reminders_show(db())), RemindersShow{.today = true});

  const auto txns = txn_count();
  ok(set_reminders_show(db(), {.today = true}));  // the stored value: nothing recorded
  EXPECT_EQ(txn_count(), txns);

  // today was already true, so calendar is the only difference and the label names it.
  ok(set_reminders_show(db(), {.today = true, .calendar = true}));
  EXPECT_EQ(last_label(), "Show reminders on the calendar");
}

TEST_F(SyncedSettingsTest, UnreadableValueReadsAsAllFalse) {
  ok(write_setting(db(), "reminders_show", "not json", "x"));
  EXPECT_EQ(ok(read_reminders_show(db())), RemindersShow{});
  // The unreadable value counts as all false in the comparison too, so the label sees one changed
  // flag, and the write replaces the bad text.
  ok(set_reminders_show(db(), {.scheduled = true}));
  EXPECT_EQ(last_label(), "Show reminders on Scheduled");
  EXPECT_EQ(ok(read_setting(db(), "reminders_show")),
            R"({"today":false,"scheduled":true,"calendar":false})");

  // Keys that are left out of the JSON read as false.
  ok(write_setting(db(), "reminders_show", R"({"calendar":true})", "x"));
  EXPECT_EQ(ok(read_reminders_show(db())), RemindersShow{.calendar = true});
}

}  // namespace
}  // namespace brindo
