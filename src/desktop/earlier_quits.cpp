/*
 * Searches /proc for processes that run the same program file in the same session, carry the quit
 * switch and started no later than a given start. this_start takes the mark of the current
 * process, and earlier_quits compares the mark with every numbered /proc folder. Both read the
 * start time with started_ticks and use the same two environment variables, so the values can be
 * compared directly.
 */
#include "desktop/earlier_quits.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace brindo {
namespace {

std::string read_file(const std::string& path) {
  // A file that cannot be opened gives an empty string, which the callers take as no fields or no
  // arguments.
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The texts of a NUL-separated /proc file (cmdline, environ).
std::vector<std::string> nul_separated(const std::string& text) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, '\0');) parts.push_back(part);
  return parts;
}

// When the process of this /proc folder started, in clock ticks since boot; nullopt when it
// cannot be read or the process has ended (a zombie).
std::optional<unsigned long long> started_ticks(const std::string& folder) {
  const std::string stat = read_file(folder + "/stat");
  // The command name in parentheses may hold spaces: the fields are counted after its end. The
  // state comes first, the start time 19 fields later.
  const auto end = stat.rfind(')');
  // The search runs from the end because the name may itself hold a ")": in "12 (a) b) S 1" the
  // state is S.
  if (end == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(end + 1));
  std::string state;
  if (!(fields >> state) || state == "Z") return std::nullopt;
  std::string skipped;
  // The state is field 3 of the line; skipping 18 more passes fields 4 to 21, and the next read
  // takes field 22, the start time.
  for (int i = 0; i < 18 && fields >> skipped; ++i) {
  }
  unsigned long long ticks = 0;
  if (!(fields >> ticks)) return std::nullopt;
  return ticks;
}

std::string env_value(const std::vector<std::string>& environ, std::string_view name) {
  for (const std::string& entry : environ) {
    // The size test keeps the index in range, and the "=" keeps DISPLAY from matching a longer
    // name that begins with it.
    if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=')
      return entry.substr(name.size() + 1);
  }
  return {};
}

std::string own_env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

constexpr std::string_view kBusVariable = "DBUS_SESSION_BUS_ADDRESS";
constexpr std::string_view kDisplayVariable = "DISPLAY";

bool is_earlier_quit(const std::string& folder, const StartMark& start,
                     std::string_view quit_switch) {
  struct stat program {};
  if (stat((folder + "/exe").c_str(), &program) != 0) return false;
  // Device and inode together identify the file, whatever path it was started by.
  if (program.st_dev != start.device || program.st_ino != start.inode) return false;
  const auto ticks = started_ticks(folder);
  // Equal ticks count as earlier: two processes started within one clock tick cannot be told
  // apart.
  if (!ticks || *ticks > start.started_ticks) return false;
  const auto args = nul_separated(read_file(folder + "/cmdline"));
  bool quits = false;
  // Begins at 1, since the first text is the name the program was called by.
  for (std::size_t i = 1; i < args.size(); ++i) quits = quits || args[i] == quit_switch;
  if (!quits) return false;
  const auto environ = nul_separated(read_file(folder + "/environ"));
  // An unset variable reads as empty on both sides, so two processes without a display still
  // match.
  return env_value(environ, kBusVariable) == start.bus &&
         env_value(environ, kDisplayVariable) == start.display;
}

}  // namespace

std::optional<StartMark> this_start() {
  StartMark mark;
  struct stat program {};
  if (stat("/proc/self/exe", &program) != 0) return std::nullopt;
  const auto ticks = started_ticks("/proc/self");
  if (!ticks) return std::nullopt;
  mark.device = program.st_dev;
  mark.inode = program.st_ino;
  mark.bus = own_env(kBusVariable.data());
  mark.display = own_env(kDisplayVariable.data());
  mark.started_ticks = *ticks;
  mark.pid = getpid();
  return mark;
}

std::vector<pid_t> earlier_quits(const StartMark& start, std::string_view quit_switch) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // Only names made wholly of digits are processes; "self" leaves end at its first character.
    // The start itself is passed over, even if it carries the switch.
    if (end == entry->d_name || *end != '\0' || pid == start.pid) continue;
    if (is_earlier_quit("/proc/" + std::string(entry->d_name), start, quit_switch))
      found.push_back(pid_t(pid));
  }
  closedir(proc);
  return found;
}

}  // namespace brindo
