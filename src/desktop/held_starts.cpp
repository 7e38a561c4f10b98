#include "desktop/held_starts.h"

#include <time.h>

#include <unistd.h>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace brindo {
namespace {

constexpr std::chrono::milliseconds kLeastSettle{1000};
constexpr std::chrono::milliseconds kMostSettle{10000};

}  // namespace

std::int64_t boot_time_now_us() {
  timespec now{};
  if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) return 0;
  return std::int64_t(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

std::int64_t process_started_at_us() {
  std::ifstream file("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The command name in parentheses may hold spaces: the fields are counted after its end. The
  // start time is the 22nd field, the 20th after the name (the state is the first).
  const auto end = stat.rfind(')');
  if (end == std::string::npos) return 0;
  std::istringstream fields(stat.substr(end + 1));
  std::string field;
  for (int i = 0; i < 19 && fields >> field; ++i) {
  }
  std::int64_t ticks = 0;
  if (!(fields >> ticks) || ticks < 0) return 0;
  const long per_second = sysconf(_SC_CLK_TCK);
  if (per_second <= 0) return 0;
  return ticks / per_second * 1'000'000 + ticks % per_second * 1'000'000 / per_second;
}

std::chrono::milliseconds start_settle_time(std::int64_t started_at_us, std::int64_t now_us) {
  if (started_at_us <= 0 || now_us < started_at_us) return kLeastSettle;
  const std::chrono::milliseconds taken((now_us - started_at_us) / 1000);
  return std::clamp(taken, kLeastSettle, kMostSettle);
}

void HeldStarts::hold(GApplicationCommandLine* line, std::chrono::milliseconds time) {
  auto held = std::make_unique<Held>();
  held->owner = this;
  held->line = G_APPLICATION_COMMAND_LINE(g_object_ref(line));
  held->source = g_timeout_add(guint(time.count()), on_settled, held.get());
  held_.push_back(std::move(held));
}

void HeldStarts::answer_all() {
  auto held = std::move(held_);
  held_.clear();
  for (auto& one : held) answer(*one);
}

void HeldStarts::answer(Held& held) const {
  if (held.source != 0) g_source_remove(held.source);
  held.source = 0;
  // The answer goes back as the command line's last reference goes.
  g_application_command_line_set_exit_status(held.line, status_now_());
  g_object_unref(held.line);
  held.line = nullptr;
}

gboolean HeldStarts::on_settled(gpointer data) {
  auto* held = static_cast<Held*>(data);
  held->source = 0;  // this source ends as the callback returns
  HeldStarts* owner = held->owner;
  const auto it = std::find_if(owner->held_.begin(), owner->held_.end(),
                               [held](const auto& one) { return one.get() == held; });
  std::unique_ptr<Held> mine = std::move(*it);
  owner->held_.erase(it);
  owner->answer(*mine);
  return G_SOURCE_REMOVE;
}

}  // namespace brindo
