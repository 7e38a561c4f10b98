// The crash restarter with real processes and signals: each case runs the restarter in a
// process of its own (its signal mask and dispositions are per process), with a small program
// that writes its process id into a pipe and then exits, crashes or waits for a signal. The
// test process is the subreaper of whatever the restarter leaves behind, so a program left
// running alone is seen as its child.

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/crash_restart.h"

namespace brindo {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The pipe's end the programs write their ids into (inherited through the forks).
int g_starts_fd = -1;

void note_start() {
  const pid_t self = getpid();
  if (write(g_starts_fd, &self, sizeof self) != sizeof self) _exit(90);
}

// The first start (with its switch) crashes, a start again (the path alone) exits 5.
int crash_then_exit(int argc, char**) {
  note_start();
  if (argc > 1) std::abort();
  _exit(5);
}

int always_crash(int, char**) {
  note_start();
  std::abort();
}

// Exits 7 when SIGCHLD is at its default and nothing is blocked, as the program needs it.
int check_signals_then_exit(int argc, char**) {
  note_start();
  struct sigaction child {};
  sigaction(SIGCHLD, nullptr, &child);
  sigset_t blocked;
  sigprocmask(SIG_BLOCK, nullptr, &blocked);
  if (child.sa_handler != SIG_DFL || sigismember(&blocked, SIGTERM) == 1) _exit(99);
  if (argc > 1) std::abort();
  _exit(7);
}

int wait_for_signals(int, char**) {
  note_start();
  for (;;) pause();
}

int g_exit_status = 0;
int exit_with(int, char**) {
  note_start();
  _exit(g_exit_status);
}

// A step of the restarter at which the test sends its process a signal.
enum class Step { None, BeforeFork, AfterFork, AfterReap };

// The real system, with a signal sent to the restarter at one step and a clock that stands
// still (every crash comes within a minute of its start); pauses are noted and not waited.
class TestSystem final : public PosixRestarterSystem {
 public:
  TestSystem(Step step, int signal) : step_(step), signal_(signal) {}

  pid_t fork() override {
    if (step_ == Step::BeforeFork) send_once();
    const pid_t child = PosixRestarterSystem::fork();
    if (child > 0 && step_ == Step::AfterFork) send_once();
    return child;
  }
  pid_t waitpid(pid_t pid, int* status, int options) override {
    const pid_t ended = PosixRestarterSystem::waitpid(pid, status, options);
    if (ended > 0 && step_ == Step::AfterReap) send_once();
    return ended;
  }
  int take_signal(const sigset_t& set, std::optional<milliseconds> timeout) override {
    if (timeout && timeout->count() > 0) {
      // The pauses go to the test through the same pipe, as negative numbers of seconds.
      const auto seconds = static_cast<pid_t>(-(timeout->count() / 1000));
      if (write(g_starts_fd, &seconds, sizeof seconds) != sizeof seconds) _exit(91);
      timeout = milliseconds(0);
    }
    return PosixRestarterSystem::take_signal(set, timeout);
  }
  Clock::time_point now() override { return Clock::time_point(seconds(1000)); }

 private:
  void send_once() {
    if (sent_) return;
    sent_ = true;
    ::kill(getpid(), signal_);
  }

  Step step_;
  int signal_;
  bool sent_ = false;
};

struct RunOptions {
  int (*program)(int, char**) = nullptr;
  Step step = Step::None;
  int signal = 0;
  bool ignore_sigchld = false;
  // The restarter leads a session of its own: its process group, the program's too, has no
  // parent outside it in the session, so the kernel discards a SIGTSTP sent into it (as when
  // the launcher that started the program has gone).
  bool own_session = false;
};

// One restarter in a process of its own; `read_next` gives what its programs wrote (their
// process ids, and the pauses as negative seconds).
class Restarter {
 public:
  explicit Restarter(RunOptions options) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      close(ends[0]);
      g_starts_fd = ends[1];
      if (options.own_session && setsid() < 0) _exit(92);
      // Programs that end on SIGQUIT or a crash leave no core file behind.
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      if (options.ignore_sigchld) std::signal(SIGCHLD, SIG_IGN);
      TestSystem system(options.step, options.signal);
      std::string name = "brindo", flag = "--capture";
      char* argv[] = {name.data(), flag.data(), nullptr};
      _exit(run_restarter(2, argv, options.program, system));
    }
    close(ends[1]);
    from_ = ends[0];
  }
  ~Restarter() {
    for (pid_t pid : seen_) {
      if (pid > 0) ::kill(pid, SIGKILL);
    }
    if (!ended_) {
      ::kill(pid_, SIGKILL);
      (void)end_status();
    }
    close(from_);
  }
  Restarter(const Restarter&) = delete;
  Restarter& operator=(const Restarter&) = delete;

  pid_t pid() const { return pid_; }

  // The next number written, none at the end of the pipe (or after a minute of nothing).
  std::optional<pid_t> read_next() {
    pollfd ready{from_, POLLIN, 0};
    if (poll(&ready, 1, 60000) != 1) return std::nullopt;
    pid_t value = 0;
    if (read(from_, &value, sizeof value) != sizeof value) return std::nullopt;
    seen_.push_back(value);
    return value;
  }
  // Everything written until the pipe's end.
  std::vector<pid_t> read_all() {
    std::vector<pid_t> all;
    while (auto value = read_next()) all.push_back(*value);
    return all;
  }

  // The restarter's wait status; after a minute without its end, it is killed (a restarter
  // that waits for ever fails the case instead of the whole run).
  int end_status() {
    int status = 0;
    for (int i = 0; i < 6000; ++i) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) break;
      if (i == 5999) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
      }
      usleep(10000);
    }
    ended_ = true;
    return status;
  }

  // Whether the program `pid` was reaped by the restarter: not left running (or ended) as a
  // child of the test's process.
  static bool reaped(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) < 0 && errno == ECHILD;
  }

 private:
  pid_t pid_ = -1;
  int from_ = -1;
  bool ended_ = false;
  std::vector<pid_t> seen_;
};

std::string signal_text(int signal) {
  const char* name = sigabbrev_np(signal);
  return "signal " + (name != nullptr ? std::string(name) : std::to_string(signal));
}

std::string exit_text(int code) { return "exit " + std::to_string(code); }

std::string describe(int status) {
  if (WIFEXITED(status)) return exit_text(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return signal_text(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// The state letter of /proc/<pid>/stat ('T' when stopped).
char process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

bool becomes_state(pid_t pid, char state) {
  for (int i = 0; i < 3000; ++i) {
    if (process_state(pid) == state) return true;
    usleep(20000);
  }
  return false;
}

void expect_stop_reaches_the_program(bool own_session) {
  Restarter restarter({.program = wait_for_signals, .own_session = own_session});
  const auto program = restarter.read_next();
  ASSERT_TRUE(program);
  ::kill(restarter.pid(), SIGTSTP);
  int status = 0;
  ASSERT_EQ(::waitpid(restarter.pid(), &status, WUNTRACED), restarter.pid());
  EXPECT_TRUE(WIFSTOPPED(status));
  EXPECT_TRUE(becomes_state(*program, 'T'));
  ::kill(restarter.pid(), SIGCONT);
  EXPECT_TRUE(becomes_state(*program, 'S'));
  ::kill(restarter.pid(), SIGPIPE);
  ::kill(restarter.pid(), SIGTERM);
  EXPECT_EQ(describe(restarter.end_status()), signal_text(SIGTERM));
  EXPECT_TRUE(Restarter::reaped(*program));
}

class CrashRestart : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
};

TEST_F(CrashRestart, ExitStatusesPassThrough) {
  for (int code : {0, 3, 101}) {
    g_exit_status = code;
    Restarter restarter({.program = exit_with});
    EXPECT_EQ(restarter.read_all().size(), 1U);
    EXPECT_EQ(describe(restarter.end_status()), exit_text(code));
  }
}

TEST_F(CrashRestart, ACrashStartsTheProgramAgainWithItsPathAlone) {
  Restarter restarter({.program = crash_then_exit});
  const auto starts = restarter.read_all();
  EXPECT_EQ(starts.size(), 2U);
  EXPECT_EQ(describe(restarter.end_status()), exit_text(5));
}

// A launcher that ignores SIGCHLD across exec: the program's end is still learned, its crash
// restarted, and the program starts with SIGCHLD at its default and nothing blocked.
TEST_F(CrashRestart, SigchldIgnoredAtStartIsSetToItsDefault) {
  Restarter restarter({.program = check_signals_then_exit, .ignore_sigchld = true});
  EXPECT_EQ(restarter.read_all().size(), 2U);
  EXPECT_EQ(describe(restarter.end_status()), exit_text(7));
}

// The eighth crash in a row within a minute of its start ends the restarter; the pauses before
// the starts again double from the second crash on.
TEST_F(CrashRestart, QuickCrashesInARowGiveUp) {
  Restarter restarter({.program = always_crash});
  std::vector<pid_t> pauses;
  int starts = 0;
  for (pid_t value : restarter.read_all()) {
    if (value > 0) ++starts;
    if (value < 0) pauses.push_back(-value);
  }
  EXPECT_EQ(starts, 8);
  EXPECT_EQ(pauses, (std::vector<pid_t>{1, 2, 4, 8, 16, 32}));
  EXPECT_EQ(describe(restarter.end_status()), exit_text(128 + SIGABRT));
}

// Every signal that ends a process, sent to the restarter, reaches the program: both end on it
// and the program is never left running alone.
TEST_F(CrashRestart, SignalsToTheRestarterEndTheProgramWithIt) {
  // SIGILL as one of the crash signals that someone sends (the sanitizers take over SIGSEGV).
  for (int signal :
       {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGILL, SIGRTMIN + 3}) {
    SCOPED_TRACE(signal_text(signal));
    Restarter restarter({.program = wait_for_signals});
    const auto program = restarter.read_next();
    ASSERT_TRUE(program);
    ::kill(restarter.pid(), signal);
    EXPECT_EQ(describe(restarter.end_status()), signal_text(signal));
    EXPECT_TRUE(Restarter::reaped(*program));
  }
}

// SIGPIPE is ignored by the restarter (a later SIGTERM is what ends both); SIGTSTP stops the
// program and the restarter, SIGCONT goes on with both; in an orphaned process group too.
TEST_F(CrashRestart, PipeIsIgnoredAndAStopReachesTheProgram) {
  for (bool own_session : {false, true}) {
    SCOPED_TRACE(own_session ? "a session of its own" : "the test's session");
    expect_stop_reaches_the_program(own_session);
  }
}

// A SIGTERM at each step of a start: before the fork and between the fork and the forwarding
// it reaches the program (which may end before it wrote its id); between the reap of a crash
// and the start again it ends the restarter instead of a start.
TEST_F(CrashRestart, ASignalAtEachStepIsNotLost) {
  for (Step step : {Step::BeforeFork, Step::AfterFork, Step::AfterReap}) {
    SCOPED_TRACE(static_cast<int>(step));
    const bool crash = step == Step::AfterReap;
    Restarter restarter(
        {.program = crash ? always_crash : wait_for_signals, .step = step, .signal = SIGTERM});
    const auto starts = restarter.read_all();
    EXPECT_LE(starts.size(), 1U);
    if (crash) {
      EXPECT_EQ(starts.size(), 1U);
    }
    EXPECT_EQ(describe(restarter.end_status()), signal_text(SIGTERM));
    for (pid_t pid : starts) EXPECT_TRUE(Restarter::reaped(pid));
  }
}

}  // namespace
}  // namespace brindo
