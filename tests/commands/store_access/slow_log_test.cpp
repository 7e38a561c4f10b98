// slow.log: the threshold, the two line forms, and the silent failures.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "commands/store_access/app_state.h"
#include "commands/store_access/slow_log.h"
#include "support/file_text.h"
#include "support/fixed_clock.h"
#include "support/result_asserts.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace brindo {
namespace {

using namespace std::chrono_literals;

// 2024-03-05 14:07:09 in Berlin (13:07:09 UTC).
constexpr std::int64_t kLogNowMs = 1709644029000;

// Members are built in the order they are declared: the time zone is set and the clock exists
// before log_ is given that clock. The constructor body then sets the path, without which nothing
// would be written.
class SlowLogTest : public ::testing::Test {
 protected:
  SlowLogTest() : tz_("TZ", "Europe/Berlin"), clock_(kLogNowMs), log_(clock_) {
    log_.set_path(dir_ / "slow.log");
  }
  // A file that does not exist reads as the empty text, which the threshold test relies on after
  // removing the log.
  std::string text() const { return testing::read_file(dir_ / "slow.log"); }

  testing::ScopedEnv tz_;
  testing::TempDir dir_;
  testing::FixedClock clock_;
  SlowLog log_;
};

TEST_F(SlowLogTest, ALineIsWrittenFrom250WholeMillisecondsOn) {
  struct Case {
    std::chrono::nanoseconds waited, ran;
    bool written;
  };
  // Both times are cut to whole milliseconds before they are added: 900 us and 249900 us make
  // 250.8 ms together, but count as 0 + 249 = 249 and stay below the limit.
  const Case cases[] = {
      {100ms, 149ms, false}, {100ms, 150ms, true}, {900us, 249900us, false},  // 0 + 249
      {0ms, 250ms, true},    {-5ms, 249ms, false},
  };
  for (const Case& c : cases) {
    // Without this, a line from an earlier case would make a later one look written.
    std::filesystem::remove(dir_ / "slow.log");
    log_.log_slow("command at line 352", "a command", c.waited, c.ran);
    EXPECT_EQ(!text().empty(), c.written) << c.waited.count() << " + " << c.ran.count();
  }
}

TEST_F(SlowLogTest, StoreAndWindowLinesInTheirExactForm) {
  log_.log_slow("command at line 352", "reminder check", 0ns, 312ms);
  // A background run shows its holder as "-", while an empty holder, as in the next call, leaves
  // nothing after "held by".
  log_.log_slow(timing_label::kSyncRun, kBackgroundHolder, 0ns, 4s);
  log_.log_slow("command at line 300", "", 260ms, 1ms);
  log_.log_window_note("\"view\" took 2400 ms");
  EXPECT_EQ(text(),
            "2024-03-05 14:07:09 command at line 352: waited 0 ms (held by reminder check), ran "
            "312 ms\n"
            "2024-03-05 14:07:09 sync run (network included): waited 0 ms (held by -), ran 4000 "
            "ms\n"
            "2024-03-05 14:07:09 command at line 300: waited 260 ms (held by ), ran 1 ms\n"
            "2024-03-05 14:07:09 window: \"view\" took 2400 ms\n");
}

TEST_F(SlowLogTest, WindowNotesAreCutTo300CharactersAndCannotBreakTheLine) {
  log_.log_window_note(std::string(301, 'x'));
  std::string accents;
  // These are 300 characters but 600 bytes and must come through whole, so the limit counts
  // characters.
  for (int i = 0; i < 300; ++i) accents += "\xC3\xA9";  // é
  log_.log_window_note(accents);
  // A raw line feed would let the rest pass for a log line of its own. Line feed, carriage return,
  // tab and DEL each turn into one space, so "\r\t" leaves two.
  log_.log_window_note("took 3 s\n2024-01-01 00:00:00 command at line 1: forged\r\tend\x7F");
  EXPECT_EQ(text(), "2024-03-05 14:07:09 window: " + std::string(300, 'x') + "\n" +
                        "2024-03-05 14:07:09 window: " + accents + "\n" +
                        "2024-03-05 14:07:09 window: took 3 s 2024-01-01 00:00:00 command at "
                        "line 1: forged  end \n");
}

TEST(SlowLogPath, NothingIsWrittenBeforeThePathIsSetAndTheFirstPathStays) {
  testing::TempDir dir;
  testing::FixedClock clock(kLogNowMs);
  SlowLog log(clock);
  // Ten seconds is far over the threshold, so the unset path is what keeps this line out.
  log.log_slow("watcher", "-", 0ns, 10s);
  log.log_window_note("lost");
  EXPECT_FALSE(log.path());

  log.set_path(dir / "first.log");
  log.set_path(dir / "second.log");
  log.log_window_note("kept");
  EXPECT_TRUE(std::filesystem::exists(dir / "first.log"));
  EXPECT_FALSE(std::filesystem::exists(dir / "second.log"));
}

TEST(SlowLogPath, AFolderThatCannotBeWrittenLosesTheLineSilently) {
  testing::TempDir dir;
  SlowLog log;
  // The parent folder is missing and is not created for the log; the call returns as usual and the
  // line is gone.
  log.set_path(dir / "missing" / "slow.log");
  log.log_slow("watcher", "-", 0ns, 10s);
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(SlowLogPath, TheStateLogsBesideItsDatabase) {
  testing::TempDir dir;
  // Opening the state creates the missing folders "a" and "b" itself.
  auto state = ASSERT_VALUE(open_app_state(dir / "a" / "b" / "my.db"));
  EXPECT_EQ(state->slow_log().path(), dir / "a" / "b" / "slow.log");
  // A bare file name has no folder part, so the log path is a bare name too.
  EXPECT_EQ(slow_log_path_for("brindo.db"), std::filesystem::path("slow.log"));
}

}  // namespace
}  // namespace brindo
