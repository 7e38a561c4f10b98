#pragma once
// Links of the program's own scheme: "brindo://" (or "brindo-dev://" in a development build),
// an action ("task", "snooze" or "done"), "/", a task id, and any number of trailing "/".
// Reminder notifications carry them, a second start hands them over, and a start by a link has
// one among its arguments; handle_link carries each out once, whichever road it came by.

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/monotonic_clock.h"
#include "shell/reminder_desk.h"

namespace brindo {

// A link read from text: its action word (not yet checked) and the task id.
struct LinkParts {
  std::string action;
  std::string id;

  bool operator==(const LinkParts&) const = default;
};

// True when the program runs from a development build: its path is unknown, has no folder, or
// the folder holding it is named exactly "debug" or "release".
bool is_debug_build(const std::optional<std::filesystem::path>& program);
// "brindo-dev" in a development build, else "brindo".
std::string link_scheme(const std::optional<std::filesystem::path>& program);
// scheme "://" action "/" id.
std::string make_link(std::string_view scheme, std::string_view action, std::string_view id);

// The parts of `text` when it has the link form of `scheme`: compared byte for byte, nothing
// trimmed but the trailing "/", no percent-decoding; the id is one or more of "-", 0-9, a-f,
// A-F. The action word is not checked here.
std::optional<LinkParts> parse_link(std::string_view text, std::string_view scheme);

// The repeat filter: a link whose action and id came within the last 10 whole seconds acts
// once. Any thread; its lock is taken alone.
class RecentLinks {
 public:
  // True when `key` came less than 10 whole seconds before `now` (nothing is recorded then);
  // otherwise records it at `now` and gives false. Entries 10 s old or older are dropped first.
  bool seen_recently(const std::string& key, MonotonicClock::TimePoint now);

 private:
  std::mutex lock_;
  std::vector<std::pair<std::string, MonotonicClock::TimePoint>> recent_;
};

// Carries out `text` when it is a link of this build and gives true (also when the repeat
// filter dropped it); false for any other text. `at_start`: one of the program's own
// arguments during setup (a task link then keeps its id for the page instead of opening it).
bool handle_link(const ReminderDesk& desk, std::string_view text, bool at_start);

// A second start: the first of its arguments that is a link is carried out; when none is,
// "--quit" ends the program, else "--capture" brings up the capture window, else the main
// window comes up.
void on_second_instance(const ReminderDesk& desk, const std::vector<std::string>& args);

// Makes the desktop hand links of this build's scheme to this program. Without a known program
// path nothing is done; a failure is one line on standard error ("register <scheme>://: ...").
void register_url_protocol(const ReminderDesk& desk);

// Shows the main window and, for a non-empty id, sends the page "open-task" with it.
void emit_open_task(const ReminderDesk& desk, std::string_view id);

}  // namespace brindo
