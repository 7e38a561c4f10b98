/*
 * Checks how the program replaces itself: which arguments the new process gets, and how a restart
 * asked for on one thread is carried out on another after the event loop ends.
 */
#include <gtest/gtest.h>

#include <thread>

#include "shell/restart.h"
#include "shell/support/recording_platform.h"

namespace brindo::testing {
namespace {

// The new path replaces the old first argument. Matching is by exact case, so "--Hidden" stays.
TEST(Restart, TheNewStartKeepsOnlyArgumentsAnyStartNeeds) {
  EXPECT_EQ(ShellRestarter::restart_arguments(
                "/opt/new/brindo",
                {"/opt/brindo/brindo", "--hidden", "brindo://task/abc", "--verbose", "--Hidden"}),
            (std::vector<std::string>{"/opt/new/brindo", "--verbose", "--Hidden"}));
}

TEST(Restart, EndsTheEventLoopAndReturnsWhenTheProgramCannotStart) {
  RecordingPlatform platform;
  ShellRestarter restarter(platform, {"/opt/brindo/brindo", "--hidden"});
  EXPECT_TRUE(restarter.replace_if_asked());  // nothing asked: nothing happens

  // Needs its own thread, because restart() waits until replace_if_asked() has failed.
  std::thread update([&] { restarter.restart("/nonexistent/brindo"); });
  while (!platform.quit_status()) std::this_thread::yield();
  EXPECT_EQ(*platform.quit_status(), 0);
  // The process entry, once the loop ended:
  auto replaced = restarter.replace_if_asked();
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error().message(),
            "restarting /nonexistent/brindo: No such file or directory");
  update.join();  // the waiting restart gave up
}

}  // namespace
}  // namespace brindo::testing
