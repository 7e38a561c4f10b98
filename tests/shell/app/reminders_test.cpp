/*
 * Drives reminders end to end on a fake clock: a task gets a reminder time, the clock moves past
 * it, and the recording platform tells which notifications were shown, pressed or closed. Helpers
 * write tasks either through the running shell's commands or straight into the database before the
 * shell starts. Results are read back from the task's columns and from the platform's notification
 * list, which keeps growing when a reminder comes back. Times are exact sums of clock steps, so
 * adding or moving one advance shifts each later expectation of that test.
 */
#include <gtest/gtest.h>

#include "core/model/capture.h"
#include "core/model/field_changes.h"
#include "core/model/update_task.h"
#include "core/store/store.h"
#include "shell/links.h"
#include "shell/support/shell_fixture.h"

namespace brindo::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// 2026-03-05T07:08:09Z is the fake clock's start; reminders are written in UTC.
constexpr const char* kInOneMinute = "2026-03-05T07:09:09Z";

class Reminders : public ShellFixture {
 protected:
  // Captures the task first and then applies the changes in a second command, because the update
  // needs the new id. The checks are EXPECT, since a gtest ASSERT cannot return from a function
  // that gives a value.
  std::string task(const std::string& title, Json changes) {
    auto id = call("capture", {{"title", title}});
    EXPECT_TRUE(id) << id.error().message();
    auto updated = call("update_task", {{"id", *id}, {"changes", std::move(changes)}});
    EXPECT_TRUE(updated) << updated.error().message();
    return *id;
  }
  // The column name is pasted into the SQL because a name cannot be bound as a parameter, while
  // the id is bound. An empty result stands for SQL NULL, so a test can tell "never marked" from a
  // stored time.
  std::optional<std::string> column(const std::string& id, const std::string& name) {
    std::optional<std::string> value;
    with_store([&](Store& store) {
      value = *store.conn.query_value<std::optional<std::string>>(
          "SELECT " + name + " FROM tasks WHERE id = ?1", {id});
    });
    return value;
  }
  // A task written before the program starts, with the time of the last reminder check.
  std::string task_before_start(const std::string& title, const Json& changes,
                                const std::string& last_check) {
    // The shell has not run yet, so its folder must be made before the database can be opened in
    // it. The store is local and closes on return, before the test calls start().
    std::filesystem::create_directories(data_folder());
    auto store = open_store(default_db().string(), clock.wall());
    EXPECT_TRUE(store);
    EXPECT_TRUE(meta_set(*store, "remind_seen", last_check));
    std::string id = *capture(*store, title, Placement{});
    EXPECT_TRUE(update_task(*store, id, *field_changes_from_json(changes)));
    return id;
  }
  // The ASSERT leaves only the lambda when it fails; the test that called this goes on.
  void set_style(const std::string& style) {
    with_store([&](Store& store) { ASSERT_TRUE(meta_set(store, "remind_style", style)); });
  }
};

// Follows one reminder through its life. It is due 60 s after the start: nothing shows at 40 s,
// and it shows at 60 s. Snoozed at 100 s, it is still away at 699 s and back at 700 s.
TEST_F(Reminders, DueShownSnoozedAndDone) {
  start();
  std::string id = task("Water the plants", {{"reminder_at", kInOneMinute}});
  clock.advance(40s);
  EXPECT_TRUE(platform.notifications().empty());
  clock.advance(20s);
  ASSERT_EQ(platform.notifications().size(), 1u);
  Notification shown = platform.notifications()[0];
  EXPECT_EQ(shown.tag, id);
  EXPECT_EQ(shown.group, "remind");
  EXPECT_EQ(shown.title, "Water the plants");
  EXPECT_TRUE(shown.persistent);
  EXPECT_EQ(shown.sound, NotificationSound::Reminder);
  ASSERT_EQ(shown.actions.size(), 2u);
  EXPECT_EQ(shown.actions[0].label, "Snooze 10 min");
  EXPECT_EQ(shown.actions[1].label, "Done");
  EXPECT_EQ(shown.icon, data_folder() / "reminder-logo.png");
  EXPECT_TRUE(std::filesystem::exists(data_folder() / "reminder-logo.png"));
  clock.advance(40s);  // still due: stays on screen, shown once
  EXPECT_THAT(platform.on_screen(), ElementsAre(id));
  EXPECT_EQ(platform.notifications().size(), 1u);

  platform.press_notification(id, "snooze");
  // Snoozing stores the reminder's own time, not the time of the press, as the mark that this
  // occurrence was seen.
  EXPECT_EQ(column(id, "reminder_seen"), kInOneMinute);
  EXPECT_TRUE(platform.on_screen().empty());
  clock.advance(599s);
  EXPECT_EQ(platform.notifications().size(), 1u);
  clock.advance(1s);
  ASSERT_EQ(platform.notifications().size(), 2u);
  // Back from a snooze it stays although its reminder is marked seen.
  clock.advance(40s);
  EXPECT_THAT(platform.on_screen(), ElementsAre(id));

  // Counted before the press, so that the later check proves exactly one new event and ignores
  // earlier ones.
  auto synced_before = platform.emitted("synced").size();
  platform.press_notification(id, "done");
  EXPECT_EQ(column(id, "status"), "done");
  clock.advance(3s);  // the watcher brings the notification's change to the page
  auto synced = platform.emitted("synced");
  ASSERT_EQ(synced.size(), synced_before + 1);
  EXPECT_EQ(synced.back(), 1);
}

// Both presses fall at 60 s on the clock, so one return at 660 s makes two notifications in all.
// The press at 670 s is far outside the ten seconds and counts again, which gives the third at
// 1270 s.
TEST_F(Reminders, TheSameActionTwiceWithinTenSecondsActsOnce) {
  start();
  std::string id = task("Stretch", {{"reminder_at", kInOneMinute}});
  clock.advance(60s);
  // With nullopt no closed signal follows the button, so the repeated press is the only thing
  // under test.
  platform.press_notification(id, "snooze", std::nullopt);
  platform.press_notification(id, "snooze", std::nullopt);
  clock.advance(600s);
  EXPECT_EQ(platform.notifications().size(), 2u);
  clock.advance(10s);
  platform.press_notification(id, "snooze", std::nullopt);
  clock.advance(600s);
  EXPECT_EQ(platform.notifications().size(), 3u);
}

// The threads of this process, as the kernel counts them.
std::size_t thread_count() {
  // Linux keeps one directory entry per thread there, and a default-made iterator marks the end,
  // so the distance is the thread count.
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                    std::filesystem::directory_iterator()));
}

// Snoozes share one timer: three hundred snooze links start no thread each, and every one of
// them comes back on time, in the order they were pressed.
TEST_F(Reminders, ManySnoozesShareOneTimer) {
  start();
  std::vector<std::string> ids;
  // These tasks have no reminder time, so each notification counted below can come only from a
  // snooze.
  for (int i = 0; i < 300; ++i)
    ids.push_back(call("capture", {{"title", "Errand " + std::to_string(i)}})->get<std::string>());
  // Taken before the first link, so a timer thread started by the snoozes shows up in the
  // difference.
  const std::size_t threads = thread_count();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i == 150) clock.advance(60s);  // the second half is due a minute later
    ASSERT_TRUE(handle_link(shell->reminder_desk(),
                            make_link(link_scheme(kProgram), "snooze", ids[i]), false));
  }
  clock.settle();
  EXPECT_LE(thread_count(), threads + 1);
  EXPECT_EQ(shell->snoozes().waiting(), 300u);

  // The clock stands 60 s after the first half's snoozes: each half comes back 600 s after its own.
  const std::pair<std::chrono::seconds, std::size_t> steps[] = {
      {539s, 0}, {1s, 150}, {59s, 150}, {1s, 300}};
  // Counted from the first half's snoozes, the steps stop at 599 s, 600 s, 659 s and 660 s: one
  // second before each half is due, and at the moment it is.
  for (const auto& [step, shown] : steps) {
    clock.advance(step);
    EXPECT_EQ(platform.notifications().size(), shown) << clock.now_ms();
  }
  ASSERT_EQ(platform.notifications().size(), 300u);
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(platform.notifications()[i].tag, ids[i]);
  EXPECT_EQ(shell->snoozes().waiting(), 0u);
}

// A snooze whose thread cannot be started is said in one line, the program goes on, and the
// next snooze serves it too.
TEST_F(Reminders, ASnoozeWithoutAThreadIsALoggedFailure) {
  // The first snooze is pressed at 0 s without a thread, the second at 300 s with one. By 900 s
  // both must have come back, the first on its own due time of 600 s and so ahead of the second.
  start();
  const std::string first = call("capture", {{"title", "Call the bank"}})->get<std::string>();
  const std::string second = call("capture", {{"title", "Book the dentist"}})->get<std::string>();
  clock.refuse_threads(true);
  ::testing::internal::CaptureStderr();
  // The link still counts as handled although no thread started; the failure goes to standard
  // error alone.
  ASSERT_TRUE(handle_link(shell->reminder_desk(), make_link(link_scheme(kProgram), "snooze", first),
                          false));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "snooze: Resource temporarily unavailable\n");
  clock.refuse_threads(false);
  clock.advance(300s);
  ASSERT_TRUE(handle_link(shell->reminder_desk(),
                          make_link(link_scheme(kProgram), "snooze", second), false));
  clock.advance(600s);
  ASSERT_EQ(platform.notifications().size(), 2u);
  EXPECT_EQ(platform.notifications()[0].tag, first);
  EXPECT_EQ(platform.notifications()[1].tag, second);
}

// The snooze is still waiting when the task is deleted, so the task has to be looked up again at
// 660 s. The count stays at the one notification shown before.
TEST_F(Reminders, ASnoozedReminderOfADeletedTaskDoesNotComeBack) {
  start();
  std::string id = task("Old errand", {{"reminder_at", kInOneMinute}});
  clock.advance(60s);
  platform.press_notification(id, "snooze");
  ASSERT_TRUE(call("delete_task", {{"id", id}}));
  clock.advance(600s);
  EXPECT_EQ(platform.notifications().size(), 1u);
}

TEST_F(Reminders, AClosedSignalAfterDoneLeavesTheNextOccurrencePending) {
  start();
  // Asked from the app, so the due date agrees with the day the app itself takes as today.
  std::string today = (*call("sidebar"))["today"];
  std::string id = task("Take pills", {{"reminder_at", kInOneMinute},
                                       {"due", today},
                                       {"recurrence", R"({"kind":"daily","interval":1})"}});
  clock.advance(60s);
  // This server reports "dismissed" right after the Done button.
  platform.press_notification(id, "done", NotificationClosed::Dismissed);
  // Done on a daily task moves it on by one day and leaves it open, instead of closing it.
  EXPECT_EQ(column(id, "status"), "open");
  EXPECT_EQ(column(id, "reminder_at"), "2026-03-06T07:09:09Z");
  // If the late signal marked the new reminder time as seen, the two columns would be equal and
  // tomorrow's reminder would count as already handled.
  EXPECT_NE(column(id, "reminder_seen"), column(id, "reminder_at"));
}

// Both reminders are due at the same moment and differ only in how they close, so the reason alone
// decides whether the time is stored as seen.
TEST_F(Reminders, DismissingMarksSeenAndATimeoutDoesNot) {
  start();
  std::string a = task("A", {{"reminder_at", kInOneMinute}});
  std::string b = task("B", {{"reminder_at", kInOneMinute}});
  clock.advance(60s);
  platform.close_notification(a, NotificationClosed::Dismissed);
  platform.close_notification(b, NotificationClosed::Expired);
  EXPECT_EQ(column(a, "reminder_seen"), kInOneMinute);
  EXPECT_EQ(column(b, "reminder_seen"), std::nullopt);
}

// The style is changed while the shell runs and applies to the next reminder. Silent still shows a
// notification, but without sound, buttons or persistence; off shows none, so the count stays at
// one.
TEST_F(Reminders, StylesDecideHowTheyShow) {
  start();
  set_style("silent");
  std::string a = task("Quiet one", {{"reminder_at", kInOneMinute}});
  clock.advance(60s);
  ASSERT_EQ(platform.notifications().size(), 1u);
  EXPECT_FALSE(platform.notifications()[0].persistent);
  EXPECT_EQ(platform.notifications()[0].sound, NotificationSound::Silent);
  EXPECT_TRUE(platform.notifications()[0].actions.empty());

  set_style("off");
  // The clock stands at 07:09:09 here, so the next 60 s reach this reminder exactly.
  task("Nothing shown", {{"reminder_at", "2026-03-05T07:10:09Z"}});
  clock.advance(60s);
  EXPECT_EQ(platform.notifications().size(), 1u);
}

// The reminder time, 07:00:00, lies between the last check at 06:00:00 and the start at 07:08:09.
// It must show from start() alone, with no step of the clock.
TEST_F(Reminders, AReminderDueWhileClosedShowsAtStart) {
  std::string id = task_before_start("Missed", {{"reminder_at", "2026-03-05T07:00:00Z"}},
                                     "2026-03-05T06:00:00+00:00");
  start();
  ASSERT_EQ(platform.notifications().size(), 1u);
  EXPECT_EQ(platform.notifications()[0].tag, id);
}

// The series stands three days back and has to land on today, March 5. Its 06:00 reminder is then
// older than the last check at 07:00, so it moves without a notification.
TEST_F(Reminders, RepeatingRemindersMoveOnQuietly) {
  std::string id = task_before_start("Stretch",
                                     {{"list", "reminders"},
                                      {"due", "2026-03-02"},
                                      {"reminder_at", "2026-03-02T06:00:00Z"},
                                      {"recurrence", R"({"kind":"daily","interval":1})"}},
                                     "2026-03-05T07:00:00+00:00");
  start();
  EXPECT_EQ(column(id, "due"), "2026-03-05");
  EXPECT_EQ(column(id, "reminder_at"), "2026-03-05T06:00:00Z");
  EXPECT_TRUE(platform.notifications().empty());
  std::string kind;
  // The highest seq is the newest transaction, here the one that moved the task.
  with_store([&](Store& store) {
    kind = *store.conn.query_value<std::string>("SELECT kind FROM txns ORDER BY seq DESC LIMIT 1");
  });
  EXPECT_EQ(kind, "quiet");
}

}  // namespace
}  // namespace brindo::testing
