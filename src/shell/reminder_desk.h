#pragma once
// What the program's links and its reminder notifications use, gathered by the shell
// (Shell::reminder_desk) each time one of them starts: they call each other (a notification's
// button is carried out as a link, a link marks a reminder seen or snoozes it), so they share one
// set of parts. Every part but `app` outlives the shell's threads and notifications.

#include <filesystem>
#include <functional>
#include <optional>

#include "commands/store_access/app_state.h"
#include "shell/platform.h"
#include "shell/shell_clock.h"

namespace brindo {

class RecentLinks;
class RemindersOnScreen;
class SnoozeTimer;
class TappedTask;

struct ReminderDesk {
  Platform& platform;
  const ShellClock& clock;
  AppState* app;  // null before setup made the store
  // The program's path, which names the links' scheme.
  std::optional<std::filesystem::path> program;
  RecentLinks& recent_links;
  TappedTask& tapped;
  RemindersOnScreen& on_screen;
  SnoozeTimer& snoozes;
  // The notifications' logo file; none when it could not be written.
  std::function<std::optional<std::filesystem::path>()> logo;
};

}  // namespace brindo
