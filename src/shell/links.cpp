/*
 * Turns link text into actions on a task. handle_link parses the text, drops quick repeats and
 * then opens, snoozes or completes the task through the desk's reminder functions. Arguments of a
 * second start pass through it before their switches are looked at. The scheme comes from the
 * program's path, so registering and parsing agree on it.
 */
#include "shell/links.h"

#include <algorithm>
#include <cstdio>

#include "commands/page_events.h"
#include "commands/tapped_task.h"
#include "core/model/task_detail.h"
#include "shell/app_config.h"
#include "shell/capture.h"
#include "shell/failure_line.h"
#include "shell/reminder_toasts.h"
#include "shell/store_use.h"
#include "shell/tray.h"

namespace brindo {
namespace {

constexpr auto kRepeatWindow = std::chrono::seconds(10);

bool is_id_char(char c) {
  return c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The title of the task, or the empty text when it cannot be read.
std::string link_task_title(const ReminderDesk& desk, const std::string& id) {
  // Stays empty when the store or the task cannot be read, and the snooze goes ahead with that.
  std::string title;
  use_store(desk.app, "", [&](Store& store) {
    if (auto detail = task_detail(store, id)) title = detail->row.title;
  });
  return title;
}

}  // namespace

bool is_debug_build(const std::optional<std::filesystem::path>& program) {
  if (!program || !program->has_parent_path()) return true;
  // Only the last folder counts: /x/release/brindo is a development build, /usr/bin/brindo is not.
  auto folder = program->parent_path().filename();
  return folder == "debug" || folder == "release";
}

std::string link_scheme(const std::optional<std::filesystem::path>& program) {
  return is_debug_build(program) ? "brindo-dev" : "brindo";
}

std::string make_link(std::string_view scheme, std::string_view action, std::string_view id) {
  std::string link(scheme);
  link += "://";
  link += action;
  link += '/';
  link += id;
  return link;
}

std::optional<LinkParts> parse_link(std::string_view text, std::string_view scheme) {
  std::string prefix = std::string(scheme) + "://";
  if (!text.starts_with(prefix)) return std::nullopt;
  std::string_view rest = text.substr(prefix.size());
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  auto slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view id = rest.substr(slash + 1);
  if (id.empty() || !std::all_of(id.begin(), id.end(), is_id_char)) return std::nullopt;
  return LinkParts{std::string(rest.substr(0, slash)), std::string(id)};
}

bool RecentLinks::seen_recently(const std::string& key, MonotonicClock::TimePoint now) {
  std::lock_guard guard(lock_);
  // The cast cuts to whole seconds, so an entry 9.9 s old still counts as 9 and stays. A repeat
  // does not renew the time: of the same link at 0, 6 and 11 s, the first and third act.
  std::erase_if(recent_, [&](const auto& entry) {
    return std::chrono::duration_cast<std::chrono::seconds>(now - entry.second) >= kRepeatWindow;
  });
  bool seen = std::any_of(recent_.begin(), recent_.end(),
                          [&](const auto& entry) { return entry.first == key; });
  if (!seen) recent_.emplace_back(key, now);
  return seen;
}

void emit_open_task(const ReminderDesk& desk, std::string_view id) {
  show_main_window(desk.platform);
  if (!id.empty()) (void)desk.platform.emit(page_event::kOpenTask, Json(std::string(id)));
}

bool handle_link(const ReminderDesk& desk, std::string_view text, bool at_start) {
  auto link = parse_link(text, link_scheme(desk.program));
  if (!link) return false;
  // The action is part of the key, so "done" soon after "snooze" for the same task still acts.
  if (desk.recent_links.seen_recently(link->action + "/" + link->id, desk.clock.now())) {
    return true;
  }
  if (link->action == "task") {
    reminder_seen(desk, link->id);
    // At start the id is only kept and no window is brought up from here.
    if (at_start) {
      desk.tapped.keep(link->id);
    } else {
      emit_open_task(desk, link->id);
    }
    return true;
  }
  if (link->action == "snooze") {
    std::string title = link_task_title(desk, link->id);
    reminder_seen(desk, link->id);
    snooze_reminder(desk, link->id, title);
    return true;
  }
  if (link->action == "done") {
    reminder_done(desk, link->id);
    return true;
  }
  return false;
}

void on_second_instance(const ReminderDesk& desk, const std::vector<std::string>& args) {
  // The program path is among the arguments too; it lacks the scheme's prefix, so handle_link
  // gives false and the loop moves on.
  for (const auto& arg : args) {
    if (handle_link(desk, arg, false)) return;
  }
  // The launcher's actions, and desktops that run a command for the capture shortcut.
  if (has_switch(args, kQuitSwitch)) return desk.platform.quit(0);
  if (has_switch(args, kCaptureSwitch)) return show_capture_window(desk.platform);
  show_main_window(desk.platform);
}

void register_url_protocol(const ReminderDesk& desk) {
  if (!desk.program) return;
  std::string scheme = link_scheme(desk.program);
  report_if_failed("register " + scheme + "://: ",
                   desk.platform.register_url_scheme(scheme, launcher_actions()));
}

}  // namespace brindo
