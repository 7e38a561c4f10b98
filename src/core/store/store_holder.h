#pragma once
// Who holds the store: every holder of the store lock records a label right after taking it,
// and a command reads the label just before it waits, so that a slow command's log line names
// the code it waited for. The label is replaced, never cleared: between holders it names the
// last one.

#include <string_view>

#include "core/base/poison_mutex.h"

namespace brindo {

// The holder labels, one per kind of store user.
namespace holder_label {
inline constexpr std::string_view kCommand = "a command";
inline constexpr std::string_view kSync = "sync";
inline constexpr std::string_view kWatcher = "outside-change watcher";
inline constexpr std::string_view kRemindersMoveOn = "reminders move on";
inline constexpr std::string_view kReminderCheck = "reminder check";
inline constexpr std::string_view kRemindersOnScreen = "reminders on screen";
inline constexpr std::string_view kReminderSeen = "reminder seen";
inline constexpr std::string_view kReminderDone = "reminder Done";
}  // namespace holder_label

// The label behind a small lock of its own, separate from the store lock. Any thread; the lock
// is held only for the copy or the replacement, never while waiting for the store lock.
class StoreHolder {
 public:
  // Records `label`, which must be one of the constants above (static storage: the text is
  // kept by reference). Leaves the label as it was when the lock is poisoned.
  void set(std::string_view label);
  // The label recorded last; the empty text at first and when the lock is poisoned.
  std::string_view get() const;

  // For tests of the poisoned case.
  void poison_for_test() { lock_.poison(); }

 private:
  mutable PoisonMutex lock_;
  std::string_view label_;
};

}  // namespace brindo
