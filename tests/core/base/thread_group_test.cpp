// The thread group: every thread gets the group's stop token, quitting waits a bounded time for
// the stopped and finished jobs and names those it left, and a thread that cannot be made is an
// error value.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

#include "core/base/thread_group.h"
#include "support/refusing_threads.h"

namespace brindo {
namespace {

using namespace std::chrono_literals;

TEST(ThreadGroup, StopEndsTheJobsThatFollowTheTokenAndNamesTheOnesLeft) {
  ThreadGroup threads;
  // Follows the token: a wait that the stop request ends.
  std::atomic<bool> stopped_saw_stop{false};
  threads.start({"follows the token"}, [&](const std::stop_token& stop) {
    std::mutex mutex;
    std::unique_lock lock(mutex);
    std::condition_variable_any().wait(lock, stop, [] { return false; });
    stopped_saw_stop = stop.stop_requested();
  });
  // Held by something outside the group: counted, left after the bound, named.
  std::promise<void> release;
  threads.start({"held outside", AtQuit::kFinished},
                [held = release.get_future().share()](const std::stop_token&) { held.wait(); });
  // Abandoned: neither waited for nor named.
  std::promise<void> release_abandoned;
  threads.start({"abandoned", AtQuit::kAbandoned}, [held = release_abandoned.get_future().share()](
                                                       const std::stop_token&) { held.wait(); });

  const auto left = threads.stop(50ms);
  EXPECT_TRUE(stopped_saw_stop);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0], "held outside");
  EXPECT_EQ(threads_left_text(left, 50ms),
            "1 background threads still running after 50 ms: held outside");
  release.set_value();
  EXPECT_TRUE(threads.stop(60s).empty());
  EXPECT_EQ(threads.running().size(), 1u);  // the abandoned one, until it is let go
  release_abandoned.set_value();
}

TEST(ThreadGroup, AThreadThatCannotBeMadeIsAnErrorAndItsBodyIsDropped) {
  testing::RefusingThreads refusing;
  ThreadGroup threads(&refusing);
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  const Status started =
      threads.try_start({"refused"}, [held = std::move(held)](const std::stop_token&) {});
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().message(), "Resource temporarily unavailable");
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(threads.running().empty());
  EXPECT_TRUE(threads.stop(0ms).empty());
}

}  // namespace
}  // namespace brindo
