#include "app/crash_restart.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

#include "core/base/restart_pacing.h"
#include "core/settings/environment.h"

namespace brindo {
namespace {

constexpr int kForwarded[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr int kCrashes[] = {SIGTRAP, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS};

// A program that ran for a minute starts again at once; quicker crashes wait 1, 2, 4 ... 60 s.
constexpr RestartPacing::Limits kRestartPacing{.settled = std::chrono::minutes(1),
                                               .first = std::chrono::seconds(1),
                                               .longest = std::chrono::seconds(60)};
// A program that crashed this many times in a row, each within a minute of its start, would
// only crash again: the restarter gives up (after 0 + 1 + 2 + ... + 32 s of pauses).
constexpr int kMostQuickCrashes = 8;

volatile sig_atomic_t g_child = 0;

void forward(int signal) {
  if (g_child > 0) kill(g_child, signal);
}

void set_forwarding(bool on) {
  struct sigaction action {};
  action.sa_handler = on ? forward : SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int signal : kForwarded) sigaction(signal, &action, nullptr);
}

bool is_crash(int signal) {
  for (int crash : kCrashes) {
    if (signal == crash) return true;
  }
  return false;
}

// The child's wait status, once it has ended.
int wait_for(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  return status;
}

}  // namespace

int run_restarting_after_crashes(int argc, char** argv, int (*program)(int, char**)) {
  if (started_by_restarter()) return program(argc, argv);
  RestartPacing pacing(kRestartPacing);
  char* only_path[] = {argv[0], nullptr};
  for (;;) {
    const pid_t child = fork();
    if (child < 0) {
      std::fprintf(stderr, "brindo: no process for the program (%s); it runs unguarded\n",
                   std::generic_category().message(errno).c_str());
      return program(argc, argv);
    }
    if (child == 0) {
      set_restarter_mark();
      return program(argc, argv);
    }
    g_child = child;
    set_forwarding(true);
    pacing.up(RestartPacing::Clock::now());
    const int status = wait_for(child);
    g_child = 0;
    set_forwarding(false);
    if (!WIFSIGNALED(status)) return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    const int signal = WTERMSIG(status);
    if (!is_crash(signal)) {
      std::raise(signal);
      return 128 + signal;
    }
    const auto pause = pacing.next(RestartPacing::Clock::now());
    if (pacing.quick_ends_in_a_row() >= kMostQuickCrashes) {
      std::fprintf(stderr,
                   "brindo: the program stopped on %s; it crashed at each of its last %d starts, "
                   "within a minute of each, so it is not started again\n",
                   sigdescr_np(signal), kMostQuickCrashes);
      return 128 + signal;
    }
    std::fprintf(stderr, "brindo: the program stopped on %s; starting it again",
                 sigdescr_np(signal));
    if (pause.count() > 0)
      std::fprintf(stderr, " in %lld s", static_cast<long long>(pause.count() / 1000));
    std::fputs("\n", stderr);
    std::this_thread::sleep_for(pause);
    argc = 1;
    argv = only_path;
  }
}

}  // namespace brindo
