#include "app/crash_restart.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>

#include "core/base/restart_pacing.h"
#include "core/settings/environment.h"

namespace brindo {
namespace {

constexpr int kCrashes[] = {SIGTRAP, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS};
// The other signals whose default ends a process (the real-time ones apart).
constexpr int kEnding[] = {SIGTERM,   SIGINT,  SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                           SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,  SIGSTKFLT};

// A program that ran for a minute starts again at once; quicker crashes wait 1, 2, 4 ... 60 s.
constexpr RestartPacing::Limits kRestartPacing{.settled = std::chrono::minutes(1),
                                               .first = std::chrono::seconds(1),
                                               .longest = std::chrono::seconds(60)};
// A program that crashed this many times in a row, each within a minute of its start, would
// only crash again: the restarter gives up (after 0 + 1 + 2 + ... + 32 s of pauses).
constexpr int kMostQuickCrashes = 8;

bool is_crash(int signal) {
  for (int crash : kCrashes) {
    if (signal == crash) return true;
  }
  return false;
}

// The restarter's hold on the signals, from its start to its end (or to the program's start in
// its child).
class HeldSignals {
 public:
  explicit HeldSignals(RestarterSystem& system) : system_(system) {
    sigemptyset(&held_);
    sigemptyset(&ending_);
    sigemptyset(&start_mask_);
    // Ignored, SIGCHLD would have the system reap the program and waitpid fail.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    system_.sigaction(SIGCHLD, &fallback, nullptr);
    sigaddset(&held_, SIGCHLD);
    // Blocked, a signal stays pending even where its default is to ignore it (SIGCONT).
    for (int signal : {SIGTSTP, SIGCONT}) {
      if (!ignored_at_start(signal)) sigaddset(&held_, signal);
    }
    for (int signal : kEnding) hold_ending(signal);
    for (int signal : kCrashes) hold_ending(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) hold_ending(signal);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    pipe_saved_ = system_.sigaction(SIGPIPE, &ignore, &pipe_at_start_) == 0;
    system_.set_mask(SIG_BLOCK, &held_, &start_mask_);
  }

  const sigset_t& held() const { return held_; }
  bool ends(int signal) const { return sigismember(&ending_, signal) == 1; }

  // In the program's process, before it runs: the dispositions and the mask the restarter
  // started with, SIGCHLD at its default.
  void release() {
    if (pipe_saved_) system_.sigaction(SIGPIPE, &pipe_at_start_, nullptr);
    system_.set_mask(SIG_SETMASK, &start_mask_, nullptr);
  }

  // Ends this process on `signal`, as the program ended; gives the status to end with should
  // it still run.
  int end_on(int signal) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    system_.sigaction(signal, &fallback, nullptr);
    system_.kill(getpid(), signal);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    system_.set_mask(SIG_UNBLOCK, &only, nullptr);
    return 128 + signal;
  }

  // Stops this process (a SIGTSTP the program was given too) until a SIGCONT.
  void stop() { system_.kill(getpid(), SIGSTOP); }

 private:
  bool ignored_at_start(int signal) {
    struct sigaction now {};
    return system_.sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
  }

  // A signal ignored at the start stays ignored, by the restarter and the program alike.
  void hold_ending(int signal) {
    if (ignored_at_start(signal)) return;
    sigaddset(&held_, signal);
    sigaddset(&ending_, signal);
  }

  RestarterSystem& system_;
  sigset_t held_;
  sigset_t ending_;
  sigset_t start_mask_;
  struct sigaction pipe_at_start_ {};
  bool pipe_saved_ = false;
};

// How the program ended: its wait status (none when waitpid failed), and whether it ended on a
// signal the restarter forwarded to it.
struct ProgramEnd {
  std::optional<int> status;
  bool forwarded = false;
};

// Forwards the held signals to `child` until it ends.
ProgramEnd watch(RestarterSystem& system, HeldSignals& signals, pid_t child) {
  sigset_t forwarded;
  sigemptyset(&forwarded);
  for (;;) {
    const int signal = system.take_signal(signals.held(), std::nullopt);
    if (signal < 0 && errno != EINTR) break;
    if (signal == SIGCHLD) {
      int status = 0;
      const pid_t ended = system.waitpid(child, &status, WNOHANG);
      if (ended == child)
        return {status, WIFSIGNALED(status) && sigismember(&forwarded, WTERMSIG(status)) == 1};
      if (ended < 0 && errno != EINTR) return {};
    } else if (signal == SIGTSTP) {
      // SIGSTOP, not SIGTSTP: the kernel discards a SIGTSTP sent into an orphaned process group,
      // which the program's is once the launcher that started us has gone.
      system.kill(child, SIGSTOP);
      signals.stop();
    } else if (signal > 0) {
      system.kill(child, signal);
      sigaddset(&forwarded, signal);
    }
  }
  // Without a way to take the signals, the program's end is still waited for.
  int status = 0;
  while (system.waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return {};
  }
  return {status, false};
}

// Waits `pause` while no program runs: a signal that would end the program ends the restarter
// instead (its number), SIGTSTP stops it; 0 when the pause passed.
int quit_within(RestarterSystem& system, HeldSignals& signals, std::chrono::milliseconds pause) {
  const auto deadline = system.now() + pause;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - system.now());
    const int signal =
        system.take_signal(signals.held(), std::max(left, std::chrono::milliseconds(0)));
    if (signal < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    if (signals.ends(signal)) return signal;
    if (signal == SIGTSTP) signals.stop();
  }
}

}  // namespace

pid_t PosixRestarterSystem::fork() { return ::fork(); }

pid_t PosixRestarterSystem::waitpid(pid_t pid, int* status, int options) {
  return ::waitpid(pid, status, options);
}

int PosixRestarterSystem::kill(pid_t pid, int signal) { return ::kill(pid, signal); }

int PosixRestarterSystem::sigaction(int signal, const struct sigaction* action,
                                    struct sigaction* old) {
  return ::sigaction(signal, action, old);
}

int PosixRestarterSystem::set_mask(int how, const sigset_t* set, sigset_t* old) {
  return ::pthread_sigmask(how, set, old);
}

int PosixRestarterSystem::take_signal(const sigset_t& set,
                                      std::optional<std::chrono::milliseconds> timeout) {
  if (!timeout) return ::sigwaitinfo(&set, nullptr);
  const timespec wait{.tv_sec = static_cast<time_t>(timeout->count() / 1000),
                      .tv_nsec = static_cast<long>(timeout->count() % 1000) * 1000000};
  return ::sigtimedwait(&set, nullptr, &wait);
}

RestarterSystem::Clock::time_point PosixRestarterSystem::now() { return Clock::now(); }

int run_restarter(int argc, char** argv, int (*program)(int, char**), RestarterSystem& system) {
  HeldSignals signals(system);
  RestartPacing pacing(kRestartPacing);
  char* only_path[] = {argv[0], nullptr};
  for (;;) {
    // A signal that came while no program ran ends the restarter rather than start one for it.
    if (const int quit = quit_within(system, signals, std::chrono::milliseconds(0)); quit > 0)
      return signals.end_on(quit);
    const pid_t child = system.fork();
    if (child < 0) {
      std::fprintf(stderr, "brindo: no process for the program (%s); it runs unguarded\n",
                   std::generic_category().message(errno).c_str());
      signals.release();
      return program(argc, argv);
    }
    if (child == 0) {
      signals.release();
      set_restarter_mark();
      return program(argc, argv);
    }
    pacing.up(system.now());
    const ProgramEnd end = watch(system, signals, child);
    if (!end.status) {
      std::fprintf(stderr, "brindo: the program's end could not be learned (%s)\n",
                   std::generic_category().message(errno).c_str());
      return 1;
    }
    const int status = *end.status;
    if (!WIFSIGNALED(status)) return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    const int signal = WTERMSIG(status);
    if (!is_crash(signal) || end.forwarded) return signals.end_on(signal);
    const auto pause = pacing.next(system.now());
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
    if (const int quit = quit_within(system, signals, pause); quit > 0) return signals.end_on(quit);
    argc = 1;
    argv = only_path;
  }
}

int run_restarting_after_crashes(int argc, char** argv, int (*program)(int, char**)) {
  if (started_by_restarter()) return program(argc, argv);
  PosixRestarterSystem system;
  return run_restarter(argc, argv, program, system);
}

}  // namespace brindo
