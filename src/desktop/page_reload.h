#pragma once
// A window whose web process ended (it crashed, went over its memory limit, or was ended on
// purpose) shows its last picture for good unless its page is loaded again: on the web view's
// "web-process-terminated" signal the page is loaded again, at once or, when pages keep
// dying, after a growing pause, and one line goes to standard error. The page brings back its
// own state from the web view's storage.

#include <webkit2/webkit2.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace brindo {

// When to load a page again after its process ended: at once, unless it ended within a
// minute of the last load; then after a pause twice as long as the one before (1 s first, at
// most 60 s), so that a page that kills its process at every load does not keep a core busy.
class ReloadPacing {
 public:
  using Clock = std::chrono::steady_clock;
  // The pause before the next load, for a process that ended at `now`; counts that load.
  std::chrono::milliseconds next(Clock::time_point now);

 private:
  std::optional<Clock::time_point> last_load_;
  std::chrono::milliseconds last_pause_{0};
};

// The line written to standard error (without its line feed).
std::string process_ended_line(std::string_view label, WebKitWebProcessTerminationReason reason,
                               std::chrono::milliseconds pause);

// Loads `page` (a page path of the app's origin, as load_app_page takes it) in `view` again
// whenever the view's web process ends. For the view's lifetime; main thread.
void reload_when_process_ends(WebKitWebView* view, std::string label, std::string page);

}  // namespace brindo
