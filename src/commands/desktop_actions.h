#pragma once
// What the commands ask of the desktop: opening a link or a file with the user's default
// handler, showing the sample reminder, and sending events to the page (a command's progress).
// The shell implements it on its platform;
// XdgDesktop (xdg_desktop.h) is the plain Linux form for tools and tests. Any thread may call.

#include <string_view>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/remind/remind_style.h"

namespace brindo {

class DesktopActions {
 public:
  virtual ~DesktopActions() = default;
  // Hands `target` (a link or a full file path) to the desktop's opener as one argument, never
  // through a command interpreter, and returns without waiting for it. Fails with the
  // system's message when the opener cannot be started (where the desktop can tell).
  [[nodiscard]] virtual Status open(std::string_view target) = 0;
  // Shows the sample reminder (no task) in `style`: Stay, Sound or Silent. A failure is the
  // desktop's to report; the caller is not told.
  virtual void show_sample_reminder(RemindStyle style) = 0;
  // Sends the event `name` with its payload to the page of every window. An event that cannot
  // be delivered is dropped; the caller is not told.
  virtual void emit(std::string_view name, const Json& payload) = 0;
};

}  // namespace brindo
