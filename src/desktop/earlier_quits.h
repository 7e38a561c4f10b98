#pragma once
// The quitting starts of this program that began before a start. A `brindo --quit` run just
// before a plain start (the launcher's Quit, then the launcher again) can reach the running
// program after it on a busy machine: the start would be answered first, and then end with
// nothing shown once the quit comes. So a start first waits for such quits to end: by then the
// program has taken them and tells the start that it is ending. Found from /proc, so that a
// start with no quit before it waits for nothing.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindo {

// A start as the search sees it: the program file it runs, its session (the bus address and
// display in its environment, empty when unset) and when its process started (clock ticks
// since boot, as /proc gives them).
struct StartMark {
  dev_t device = 0;
  ino_t inode = 0;
  std::string bus;
  std::string display;
  unsigned long long started_ticks = 0;
  pid_t pid = 0;
};

// This process's mark; nullopt when /proc does not tell.
std::optional<StartMark> this_start();

// The processes other than `start` that run the same program file in the same session with
// `quit_switch` among their arguments and started no later than `start`: still running, not
// yet ended. Processes that cannot be read (another user's) are left out.
std::vector<pid_t> earlier_quits(const StartMark& start, std::string_view quit_switch);

}  // namespace brindo
