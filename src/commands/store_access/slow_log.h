#pragma once
// slow.log: one line for every store use whose wait and run together took 250 ms or more, and
// one line for every slow spot the page reports. The file is only ever appended to, one open,
// write and close per line (so moving or deleting it while the program runs is harmless), and
// it is never read, rotated or trimmed by the program.
//
// Line forms, each ending in a line feed:
//   2024-03-05 14:07:09 command at line 352: waited 0 ms (held by reminder check), ran 312 ms
//   2024-03-05 14:07:09 window: "view" took 2400 ms
// The time is local time. Nothing here ever reports a failure: an unset path, a file that
// cannot be opened or written drop the line silently.
//
// Threads: any; no lock guards the file, each line goes out in one write call.

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/wall_clock.h"

namespace brindo {

// A wait plus run of at least this much is written.
inline constexpr std::chrono::milliseconds kSlowThreshold{250};
// A window note keeps at most this many characters (code points).
inline constexpr std::size_t kWindowNoteMaxChars = 300;

// Timing labels of the background work (commands use "command at line N").
namespace timing_label {
inline constexpr std::string_view kSyncRun = "sync run (network included)";
inline constexpr std::string_view kWatcher = "watcher";
inline constexpr std::string_view kRemindersMoveOn = "reminders move on";
inline constexpr std::string_view kReminderCheck = "reminder check";
inline constexpr std::string_view kReminderTimeSaved = "reminder time saved (holds nothing)";
inline constexpr std::string_view kBackup = "backup (background, holds nothing)";
}  // namespace timing_label
// The holder text background threads pass: they do not measure their wait (pass 0).
inline constexpr std::string_view kBackgroundHolder = "-";

class SlowLog {
 public:
  // `clock` gives the local time of each line; it must outlive the log.
  explicit SlowLog(const WallClock& clock = SystemClock::instance()) : clock_(&clock) {}

  // Sets the file's path. Only the first call counts; later ones keep the first path. Until it
  // is set nothing is written.
  void set_path(std::filesystem::path path);
  std::optional<std::filesystem::path> path() const;

  // Appends "<time> <label>: waited <w> ms (held by <holder>), ran <r> ms" when the waited and
  // ran whole milliseconds (remainders dropped) add up to 250 or more.
  void log_slow(std::string_view label, std::string_view holder, std::chrono::nanoseconds waited,
                std::chrono::nanoseconds ran) const;

  // Appends "<time> window: <what>" with the first 300 characters of `what`; there is no
  // threshold. Control characters (line breaks included) are written as blanks, so the page's
  // text cannot start a line of its own; ill-formed UTF-8 becomes U+FFFD.
  void log_window_note(std::string_view what) const;

 private:
  void append_line(std::string_view rest) const;

  const WallClock* clock_;
  mutable std::mutex path_lock_;
  std::optional<std::filesystem::path> path_;
};

// The text of a window note as written: sanitised, cut to 300 characters, control characters
// as blanks.
std::string window_note_text(std::string_view what);

}  // namespace brindo
