#pragma once
// Reminders on screen: a due reminder becomes a desktop notification in the user's reminder
// style, the shell keeps the list of the notifications it has on screen, takes down those
// whose reminder is no longer due, and carries out what the user does with one: open the task
// (its body), "Snooze 10 min", "Done", or close it.
//
// Styles (core/remind/remind_style.h): Stay (default: stays on screen, with the reminder sound
// and the buttons Snooze and Done), Sound (short, with sound, no buttons), Silent (short, no
// sound, no buttons), Off (nothing shown).
//
// Locks: the on-screen map's lock and the store lock are never held together; notifications
// are shown with neither held.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/remind/remind_style.h"
#include "core/store/store.h"
#include "shell/platform.h"
#include "shell/reminder_desk.h"

namespace brindo {

inline constexpr std::string_view kReminderGroup = "remind";
inline constexpr std::string_view kSampleReminderTitle = "A sample reminder";

// The notification for one reminder (without its callbacks): tag = task id, group "remind"
// when there is a task; the title as its text; persistent with Snooze and Done for Stay.
Notification reminder_notification(std::string_view task_id, std::string_view title,
                                   RemindStyle style,
                                   const std::optional<std::filesystem::path>& logo);

// The notifications this process has on screen: task id -> shown again after a snooze.
class RemindersOnScreen {
 public:
  void put(const std::string& id, bool snoozed);
  void remove(const std::string& id);
  std::vector<std::pair<std::string, bool>> entries() const;

 private:
  mutable std::mutex lock_;
  std::map<std::string, bool> entries_;
};

// Shows the reminder in `style` and records it on screen (also when showing failed). Off shows
// nothing and records nothing; an empty task id (the sample) is not recorded.
void show_reminder(const ReminderDesk& desk, const std::string& task_id, const std::string& title,
                   RemindStyle style, bool snoozed);
// Takes down the notifications whose reminder is no longer due (done, deleted, moved more than
// 60 s ahead, or seen unless it came back from a snooze).
void take_down_stale_toasts(const ReminderDesk& desk);
// Marks the reminder seen (holder "reminder seen"); nothing for an empty id.
void reminder_seen(const ReminderDesk& desk, const std::string& task_id);
// Completes the task (holder "reminder Done"): a repeating task moves to its next occurrence.
void reminder_done(const ReminderDesk& desk, const std::string& task_id);
// Snoozes the reminder: after 600 s it shows again, when the task is still live and open. The
// snoozes share the shell's one timer (snooze_timer.h), whatever their number.
void snooze_reminder(const ReminderDesk& desk, const std::string& task_id,
                     const std::string& title);
// What a snooze does when it falls due: shows the reminder again (snoozed) in the current
// style when the task is still live and open.
void snooze_due(const ReminderDesk& desk, const std::string& task_id, const std::string& title);

}  // namespace brindo
