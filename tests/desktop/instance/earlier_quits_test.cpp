// Which running processes a start takes for quitting starts of its program begun before it.

#include "desktop/earlier_quits.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace brindo {
namespace {

constexpr const char* kBus = "unix:path=/tmp/earlier-quits-test-bus";
constexpr const char* kDisplay = ":97";

// A shell that stays running (its last command is its own, so it does not hand itself over to
// `sleep`) with `arg` among its arguments, in the session above.
class Stand {
 public:
  explicit Stand(const std::string& arg) {
    std::vector<std::string> args = {"/bin/sh", "-c", "sleep 60; :", arg};
    std::vector<std::string> env = {std::string("DBUS_SESSION_BUS_ADDRESS=") + kBus,
                                    std::string("DISPLAY=") + kDisplay, "PATH=/usr/bin:/bin"};
    auto pointers = [](std::vector<std::string>& texts) {
      std::vector<char*> out;
      for (auto& text : texts) out.push_back(text.data());
      out.push_back(nullptr);
      return out;
    };
    auto argv = pointers(args);
    auto envp = pointers(env);
    // A group of its own, so that its `sleep` ends with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    EXPECT_EQ(posix_spawn(&pid_, "/bin/sh", nullptr, &attributes, argv.data(), envp.data()), 0);
    posix_spawnattr_destroy(&attributes);
  }
  ~Stand() { end(); }
  // Ends it and leaves it unreaped: a zombie, as a quit that has ended is until its parent
  // waits for it.
  void exit_unreaped() {
    kill(-pid_, SIGKILL);
    siginfo_t info{};
    EXPECT_EQ(waitid(P_PID, id_t(pid_), &info, WEXITED | WNOWAIT), 0);
  }
  void end() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
};

// A start of /bin/sh in that session, begun after every process running now.
StartMark later_start_of(const char* program) {
  struct stat file {};
  EXPECT_EQ(stat(program, &file), 0);
  StartMark mark;
  mark.device = file.st_dev;
  mark.inode = file.st_ino;
  mark.bus = kBus;
  mark.display = kDisplay;
  mark.started_ticks = std::numeric_limits<unsigned long long>::max();
  return mark;
}

bool finds(const StartMark& start, pid_t pid) {
  const auto found = earlier_quits(start, "--quit");
  return std::find(found.begin(), found.end(), pid) != found.end();
}

TEST(EarlierQuits, OnlyAQuitOfTheSameProgramAndSessionBegunBeforeTheStartCounts) {
  Stand quit("--quit");
  Stand capture("--capture");
  const StartMark later = later_start_of("/bin/sh");
  EXPECT_TRUE(finds(later, quit.pid()));
  EXPECT_FALSE(finds(later, capture.pid())) << "not a quit";

  StartMark earlier = later;
  earlier.started_ticks = 0;
  StartMark other_bus = later;
  other_bus.bus = "unix:path=/tmp/another-bus";
  StartMark other_display = later;
  other_display.display = ":98";
  StartMark other_program = later_start_of("/bin/cat");
  StartMark itself = later;
  itself.pid = quit.pid();
  const std::pair<StartMark, const char*> cases[] = {
      {earlier, "a start begun before the quit"},
      {other_bus, "a start on another session bus"},
      {other_display, "a start on another display"},
      {other_program, "a start of another program"},
      {itself, "the quit itself"},
  };
  for (const auto& [start, why] : cases) EXPECT_FALSE(finds(start, quit.pid())) << why;

  quit.exit_unreaped();
  EXPECT_FALSE(finds(later, quit.pid())) << "a quit that has ended and is not reaped yet";
  quit.end();
  EXPECT_FALSE(finds(later, quit.pid())) << "a quit that has ended";
}

TEST(EarlierQuits, ThisProcessIsMarkedAsItRuns) {
  const auto mark = this_start();
  ASSERT_TRUE(mark.has_value());
  struct stat program {};
  ASSERT_EQ(stat("/proc/self/exe", &program), 0);
  EXPECT_EQ(mark->inode, program.st_ino);
  EXPECT_EQ(mark->pid, getpid());
  EXPECT_GT(mark->started_ticks, 0u);
}

}  // namespace
}  // namespace brindo
