/*
 * Formats timing lines and page notes and appends them to one file. Both kinds of line go through
 * append_line, which copies the path under its lock, adds the local time and writes without
 * holding the lock. Until a path is set, lines are dropped.
 */
#include "commands/store_access/slow_log.h"

#include <fcntl.h>
#include <unistd.h>

#include "core/base/text.h"
#include "core/time/date_time.h"
#include "core/time/local_zone.h"

namespace brindo {
namespace {

// Drops the remainder, so 1,999,999 ns gives 1 ms; a negative duration counts as 0.
std::int64_t whole_ms(std::chrono::nanoseconds d) {
  if (d.count() < 0) return 0;
  return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

void SlowLog::set_path(std::filesystem::path path) {
  std::lock_guard lock(path_lock_);
  if (!path_) path_ = std::move(path);
}

std::optional<std::filesystem::path> SlowLog::path() const {
  std::lock_guard lock(path_lock_);
  return path_;
}

void SlowLog::log_slow(std::string_view label, std::string_view holder,
                       std::chrono::nanoseconds waited, std::chrono::nanoseconds ran) const {
  // Each part is cut to whole milliseconds before adding: 100.9 ms waited and 149.9 ms run count
  // as 100 + 149 = 249 and are not logged.
  const std::int64_t waited_ms = whole_ms(waited);
  const std::int64_t ran_ms = whole_ms(ran);
  // Both are at most about 9.2e15 ms, so the sum cannot overflow.
  if (waited_ms + ran_ms < kSlowThreshold.count()) return;
  std::string rest(label);
  rest += ": waited " + std::to_string(waited_ms) + " ms (held by ";
  rest += holder;
  rest += "), ran " + std::to_string(ran_ms) + " ms";
  append_line(rest);
}

std::string window_note_text(std::string_view what) {
  // Sanitising comes before the cut, so the limit counts the code points that are really written,
  // replacement characters included.
  const std::string clean = sanitize_utf8(what);
  const std::string_view cut = take_code_points(clean, kWindowNoteMaxChars);
  std::string out;
  // A blank is never longer in UTF-8 than the control character it replaces, so this size
  // suffices.
  out.reserve(cut.size());
  for (std::size_t pos = 0; pos < cut.size();) {
    const char32_t c = next_code_point(cut, pos);
    append_utf8(out, is_control(c) ? U' ' : c);
  }
  return out;
}

void SlowLog::log_window_note(std::string_view what) const {
  append_line("window: " + window_note_text(what));
}

void SlowLog::append_line(std::string_view rest) const {
  const auto target = path();
  if (!target) return;
  // O_APPEND places each write at the current end of the file even with several writers, and
  // O_CREAT brings the file back after it was moved or deleted.
  const int fd = ::open(target->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  std::string line;
  if (auto local = utc_ms_to_local(clock_->now_ms())) {
    line = format_date_time(*local);
  } else {
    // Without a local time the line is still written, under a placeholder of the same width.
    line = "0000-00-00 00:00:00";
  }
  line += ' ';
  line += rest;
  line += '\n';
  // One write per line keeps lines of several writers apart; a short or failed write is
  // dropped like every other failure here.
  [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
  ::close(fd);
}

}  // namespace brindo
