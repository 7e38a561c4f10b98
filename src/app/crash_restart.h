#pragma once
// The desktop program runs as the child of a small restarter process that starts it again when
// a crash ends it. WebKitGTK ends the whole program when a web process it has just started dies
// before it has told its process id ("readPIDFromPeer: Unexpected short read from PID socket",
// a fatal GLib error raised from the main loop with no code of the program on the stack, and
// fatal for good: past a caught trap the error macro spins for ever), so no recovery exists
// inside the program; the restarter brings the window back instead.
//
// The restarter ends as the program ends: with its exit status, or on the same signal when one
// other than a crash ended it. A crash (SIGTRAP, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT,
// SIGSYS) writes one line to standard error and starts the program again with no argument but
// its path (a link or switch is not carried out twice), at once unless it keeps crashing within
// a minute of its start: then after a pause that doubles with each such crash in a row (1 s, at
// most 60 s). The eighth such crash in a row ends the restarter too, with a line saying so and
// the status 128 plus the signal's number: a program that crashes at every start is not started
// for ever. Without a process to spare (fork fails) the program runs in this process,
// unguarded.
//
// Signals sent to the restarter never leave the program running alone. The restarter holds
// them blocked from its start (before the first fork, so none arrives between a fork and its
// forwarding, or between the reap and the next start) and takes them one by one:
// - those that end a process (SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, the
//   real-time ones, and the crash signals when someone sends them) go to the program; the
//   program ending on a signal that was forwarded to it is not a crash, the restarter ends on it
//   too. One that comes while no program runs (between a crash and the next start, in the pause)
//   ends the restarter instead of a start;
// - SIGTSTP goes to the program and stops the restarter; SIGCONT goes to the program;
// - SIGPIPE is ignored (the restarter writes only its own lines);
// - a signal ignored when the restarter started stays ignored, for the program too.
// SIGCHLD is set to its default at the start: a launcher that ignores it would otherwise have
// the program's end reaped by the system and its status lost. The program starts with the
// dispositions and mask the restarter was started with (SIGCHLD at its default).

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <optional>

namespace brindo {

// What the restarter asks of the system: the real calls (PosixRestarterSystem), or in tests
// the same with a signal sent at a chosen step and a clock of the test's own.
class RestarterSystem {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~RestarterSystem() = default;

  // As the system calls of the same names (-1 and errno on failure); set_mask as pthread_sigmask
  // (the mask of the calling thread, the restarter's only one; an error number on failure).
  virtual pid_t fork() = 0;
  virtual pid_t waitpid(pid_t pid, int* status, int options) = 0;
  virtual int kill(pid_t pid, int signal) = 0;
  virtual int sigaction(int signal, const struct sigaction* action, struct sigaction* old) = 0;
  virtual int set_mask(int how, const sigset_t* set, sigset_t* old) = 0;
  // Takes one pending signal of `set` (all blocked), waiting up to `timeout` (none: until one
  // comes): its number, or -1 with errno (EAGAIN when the time passed, EINTR).
  virtual int take_signal(const sigset_t& set,
                          std::optional<std::chrono::milliseconds> timeout) = 0;
  virtual Clock::time_point now() = 0;
};

class PosixRestarterSystem : public RestarterSystem {
 public:
  pid_t fork() override;
  pid_t waitpid(pid_t pid, int* status, int options) override;
  int kill(pid_t pid, int signal) override;
  int sigaction(int signal, const struct sigaction* action, struct sigaction* old) override;
  int set_mask(int how, const sigset_t* set, sigset_t* old) override;
  int take_signal(const sigset_t& set, std::optional<std::chrono::milliseconds> timeout) override;
  Clock::time_point now() override;
};

// Runs `program` (the desktop mode: it ends the process or returns its exit status) in a child
// as above, unless this process is already such a child (started_by_restarter, the updater's
// restart); gives the status to end the process with. Call it before the process starts a
// thread: the signals are held per thread.
[[nodiscard]] int run_restarting_after_crashes(int argc, char** argv,
                                               int (*program)(int argc, char** argv));
// The same on `system`: the restarter's own steps, whatever started_by_restarter says.
[[nodiscard]] int run_restarter(int argc, char** argv, int (*program)(int argc, char** argv),
                                RestarterSystem& system);

}  // namespace brindo
