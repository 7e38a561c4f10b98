#pragma once
// Desktop notifications through libnotify (the org.freedesktop.Notifications server of the
// session). Main thread only. A notification is kept until the server reports it closed; one
// with a tag and group replaces the notification on screen with the same pair.
// After an action the notification is taken down, since not every server does so itself.

#include <libnotify/notify.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "shell/platform.h"

namespace brindo {

class NotificationCenter {
 public:
  // `app_name` is shown by the server; `desktop_entry` names the launcher entry (no suffix).
  NotificationCenter(const std::string& app_name, std::string desktop_entry);
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // Fails with the server's message when no server answers.
  [[nodiscard]] Status show(Notification notification);
  [[nodiscard]] Status withdraw(std::string_view tag, std::string_view group);

  struct Shown;  // one notification on screen

 private:
  std::string desktop_entry_;
  std::vector<Shown*> shown_;
  friend void forget_shown(NotificationCenter*, Shown*);
};

}  // namespace brindo
