/*
 * Turns a due reminder into a notification, follows what the user does with it and withdraws it
 * once it is out of date. show_reminder builds the notification, hooks up its callbacks, shows it
 * and enters its id in the on-screen list. A press travels back as a link through handle_link,
 * while a plain dismissal goes straight to reminder_seen. The list and the store have separate
 * locks, so functions that need both use them one after the other.
 */
#include "shell/reminder_toasts.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>

#include "core/model/complete.h"
#include "core/remind/due_reminders.h"
#include "core/store/store_holder.h"
#include "shell/failure_line.h"
#include "shell/links.h"
#include "shell/snooze_timer.h"
#include "shell/store_use.h"
#include "shell/tray.h"

namespace brindo {
namespace {

// Ten minutes, the same figure the "Snooze 10 min" button promises; the two change together.
constexpr auto kSnoozeWait = std::chrono::seconds(600);

// The action a notification's button or body stands for.
std::string_view link_action(std::string_view pressed) {
  if (pressed == "snooze" || pressed == "done") return pressed;
  return "task";
}

void attach_handlers(const ReminderDesk& desk, Notification& n, const std::string& task_id) {
  // Some notification servers report "dismissed" after an action; the reminder was dealt with
  // by the action then, and must not be marked seen a second time.
  auto acted = std::make_shared<std::atomic<bool>>(false);
  // Both callbacks copy the desk, since they can run long after show_reminder has returned; the
  // copy still holds references and the app pointer, not the objects themselves.
  n.on_action = [desk, task_id, acted](std::string_view pressed) {
    acted->store(true);
    // The sample has no task to act on, so whichever part is pressed only brings up the main
    // window.
    if (task_id.empty()) {
      show_main_window(desk.platform);
      return;
    }
    handle_link(desk, make_link(link_scheme(desk.program), link_action(pressed), task_id), false);
  };
  n.on_closed = [desk, task_id, acted](NotificationClosed reason) {
    if (reason == NotificationClosed::Dismissed && !acted->load()) reminder_seen(desk, task_id);
  };
}

}  // namespace

Notification reminder_notification(std::string_view task_id, std::string_view title,
                                   RemindStyle style,
                                   const std::optional<std::filesystem::path>& logo) {
  Notification n;
  n.tag = std::string(task_id);
  // take_down_stale_toasts withdraws by this same tag and group, so the pair must stay in step
  // with it.
  if (!task_id.empty()) n.group = std::string(kReminderGroup);
  n.title = std::string(title);
  n.icon = logo;
  n.default_action = true;
  if (style == RemindStyle::Stay) {
    n.persistent = true;
    n.sound = NotificationSound::Reminder;
    n.actions = {{"snooze", "Snooze 10 min"}, {"done", "Done"}};
  } else {
    n.sound =
        style == RemindStyle::Silent ? NotificationSound::Silent : NotificationSound::Reminder;
  }
  return n;
}

void RemindersOnScreen::put(const std::string& id, bool snoozed) {
  std::lock_guard guard(lock_);
  entries_[id] = snoozed;
}

void RemindersOnScreen::remove(const std::string& id) {
  std::lock_guard guard(lock_);
  entries_.erase(id);
}

std::vector<std::pair<std::string, bool>> RemindersOnScreen::entries() const {
  // A copy, so the caller can go through it and read the store without holding this lock.
  std::lock_guard guard(lock_);
  return {entries_.begin(), entries_.end()};
}

void show_reminder(const ReminderDesk& desk, const std::string& task_id, const std::string& title,
                   RemindStyle style, bool snoozed) {
  if (style == RemindStyle::Off) return;
  Notification n = reminder_notification(task_id, title, style, desk.logo());
  attach_handlers(desk, n, task_id);
  report_if_failed("reminder toast: ", desk.platform.show_notification(std::move(n)));
  if (!task_id.empty()) desk.on_screen.put(task_id, snoozed);
}

void take_down_stale_toasts(const ReminderDesk& desk) {
  auto entries = desk.on_screen.entries();
  if (entries.empty()) return;
  UtcInstant now{desk.clock.wall().now_ms()};
  std::vector<std::string> stale;
  use_store(desk.app, holder_label::kRemindersOnScreen, [&](Store& store) {
    for (const auto& [id, snoozed] : entries) {
      // An entry {id, true} passes false, so a seen mark does not count against a reminder that
      // came back from a snooze. No answer for a task leaves its notification up.
      auto due = reminder_still_due(store, id, now, !snoozed);
      if (due && !*due) stale.push_back(id);
    }
  });
  for (const auto& id : stale) {
    desk.on_screen.remove(id);
    report_if_failed("reminder take-down: ",
                     desk.platform.withdraw_notification(id, kReminderGroup));
  }
}

void reminder_seen(const ReminderDesk& desk, const std::string& task_id) {
  if (task_id.empty()) return;
  desk.on_screen.remove(task_id);
  use_store(desk.app, holder_label::kReminderSeen, [&](Store& store) {
    report_if_failed("reminder seen: ", mark_reminder_seen(store, task_id));
  });
}

void reminder_done(const ReminderDesk& desk, const std::string& task_id) {
  desk.on_screen.remove(task_id);
  use_store(desk.app, holder_label::kReminderDone,
            [&](Store& store) { report_if_failed("reminder Done: ", complete(store, task_id)); });
}

void snooze_reminder(const ReminderDesk& desk, const std::string& task_id,
                     const std::string& title) {
  desk.snoozes.add(task_id, title, kSnoozeWait);
}

void snooze_due(const ReminderDesk& desk, const std::string& task_id, const std::string& title) {
  bool open = false;
  RemindStyle style = RemindStyle::Stay;
  // The store is only read in here; showing waits until use_store has returned. If the store could
  // not be used, or the task is no longer open, nothing is shown.
  bool used = use_store(desk.app, "", [&](Store& store) {
    open = task_live_and_open(store, task_id);
    if (open) style = read_remind_style(store);
  });
  if (used && open) show_reminder(desk, task_id, title, style, true);
}

}  // namespace brindo
