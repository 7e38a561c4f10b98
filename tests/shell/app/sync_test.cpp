// The sync loop and the change listener against the sync server on a loopback port, timed by the
// fake clock: the run right after start, wake-ups folding within 0.5 s, the idle rhythm of a
// connected device (300 s) and of one whose server is gone (15 s) with the listener's back-off,
// and another device's change running a sync at once.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>

#include "core/model/capture.h"
#include "core/store/shared_store.h"
#include "shell/shell_clock.h"
#include "shell/support/shell_fixture.h"
#include "support/result_asserts.h"
#include "sync/sync_run.h"
#include "sync/sync_switch.h"
#include "sync_server/sync_server.h"

namespace brindo::testing {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using TimePoint = MonotonicClock::TimePoint;

// The real sync over the server, with a record of when each run and poll began (fake time) and
// how it ended.
class WatchedSync final : public SyncBackend {
 public:
  struct Run {
    TimePoint at;
    bool ok = false;
    std::uint64_t sent = 0;
    std::uint64_t applied = 0;
  };
  struct Poll {
    TimePoint at;
    std::string outcome;  // "changed", "quiet" or "failed"
  };

  explicit WatchedSync(const FakeShellClock& clock) : clock_(clock) {}

  Result<SyncReport> run(AppState& state, const std::filesystem::path& files) override {
    const TimePoint at = clock_.now();
    auto report = real_.run(state, files);
    std::lock_guard lock(mutex_);
    runs_.push_back(
        {at, report.has_value(), report ? report->sent : 0, report ? report->applied : 0});
    return report;
  }

  Result<bool> wait(AppState& state) override {
    const TimePoint at = clock_.now();
    auto changed = real_.wait(state);
    std::lock_guard lock(mutex_);
    polls_.push_back({at, !changed ? "failed" : *changed ? "changed" : "quiet"});
    return changed;
  }
  void stop() override { real_.stop(); }

  std::vector<Run> runs() const {
    std::lock_guard lock(mutex_);
    return runs_;
  }
  std::vector<Poll> polls() const {
    std::lock_guard lock(mutex_);
    return polls_;
  }

 private:
  const FakeShellClock& clock_;
  ServerSync real_;
  mutable std::mutex mutex_;
  std::vector<Run> runs_;
  std::vector<Poll> polls_;
};

class SyncLoop : public ShellFixture {
 protected:
  void SetUp() override {
    sync_server::ServerOptions options;
    options.port = 0;
    options.hold = 100ms;  // real time; the fake clock stands still meanwhile
    options.db_path = server_dir.path() / "sync.db";
    server = ASSERT_VALUE(sync_server::SyncServer::start(options));
    auto watched = std::make_unique<WatchedSync>(clock);
    watched_ = watched.get();
    sync = std::move(watched);
  }
  // The shell's threads end before the server goes.
  void TearDown() override { clock.stop(); }

  // Turns sync on with a new account in the database the shell is about to open; gives the code.
  std::string store_sync_code() {
    std::filesystem::create_directories(data_folder());
    auto store = open_store(default_db().string(), clock.wall());
    EXPECT_TRUE(store) << store.error().full();
    auto code = enable_sync(*store, server->base_url(), std::nullopt);
    EXPECT_TRUE(code) << code.error().full();
    return code.value_or("");
  }

  // Starts the shell; gives the start time.
  TimePoint start_shell() {
    start();
    return clock.now();
  }

  std::vector<WatchedSync::Run> runs_since(TimePoint from) const {
    std::vector<WatchedSync::Run> out;
    for (const auto& run : watched_->runs()) {
      if (run.at >= from) out.push_back(run);
    }
    return out;
  }
  std::vector<WatchedSync::Poll> polls_since(TimePoint from) const {
    std::vector<WatchedSync::Poll> out;
    for (const auto& poll : watched_->polls()) {
      if (poll.at >= from) out.push_back(poll);
    }
    return out;
  }

  std::int64_t unsynced() {
    std::int64_t count = -1;
    with_store([&](Store& store) {
      count = store.conn.query_value<std::int64_t>("SELECT COUNT(*) FROM changes WHERE synced = 0")
                  .value();
    });
    return count;
  }

  static milliseconds ms(MonotonicClock::Duration d) {
    return std::chrono::duration_cast<milliseconds>(d);
  }

  TempDir server_dir;
  std::unique_ptr<sync_server::SyncServer> server;
  WatchedSync* watched_ = nullptr;
};

TEST_F(SyncLoop, WithoutASyncCodeNothingRunsAndNothingPolls) {
  start_shell();
  clock.advance(120s);
  EXPECT_TRUE(watched_->runs().empty());
  EXPECT_TRUE(watched_->polls().empty());
  EXPECT_TRUE(platform.emitted("synced").empty());
  EXPECT_EQ(shell->sync()->status(), SyncStatus{});
}

TEST_F(SyncLoop, TheFirstRunComesHalfASecondAfterStart) {
  store_sync_code();
  const TimePoint t0 = start_shell();
  EXPECT_TRUE(watched_->runs().empty());
  clock.advance(500ms);
  auto runs = watched_->runs();
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(ms(runs[0].at - t0), 500ms);
  EXPECT_TRUE(runs[0].ok);
  EXPECT_EQ(platform.emitted("synced").size(), runs.size());
  auto status = shell->sync()->status();
  EXPECT_FALSE(status.running);
  EXPECT_TRUE(status.last.has_value());
  EXPECT_FALSE(status.error.has_value());
}

TEST_F(SyncLoop, CommandsWithinHalfASecondFoldIntoOneRun) {
  store_sync_code();
  start_shell();
  clock.advance(40s);  // the first run, and the listener's first quiet polls

  const TimePoint first = clock.now();
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(call("capture", {{"title", "Task " + std::to_string(i)}}));
    clock.advance(40ms);
  }
  clock.advance(1s);

  auto runs = runs_since(first);
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(ms(runs[0].at - first), 500ms);
  EXPECT_TRUE(runs[0].ok);
  EXPECT_GT(runs[0].sent, 0u);
  // Whatever ran after it (a poll that saw the push) had nothing left to send.
  for (std::size_t i = 1; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].sent, 0u) << i;
  }
  EXPECT_EQ(unsynced(), 0);
}

TEST_F(SyncLoop, AnIdleConnectedDeviceSyncsEvery300Seconds) {
  store_sync_code();
  const TimePoint t0 = start_shell();
  clock.advance(700s);

  std::vector<milliseconds> at;
  for (const auto& run : watched_->runs()) at.push_back(ms(run.at - t0));
  EXPECT_EQ(at, (std::vector<milliseconds>{500ms, 300500ms, 600500ms}));
  EXPECT_TRUE(shell->sync()->listener_connected());
  // The listener's first poll may come before the first run announced the account; from then
  // on every poll is answered, without changes.
  for (const auto& poll : polls_since(t0 + 1s)) EXPECT_EQ(poll.outcome, "quiet");
}

TEST_F(SyncLoop, WithTheServerGoneTheListenerBacksOffAndRunsComeEvery15Seconds) {
  store_sync_code();
  start_shell();
  clock.advance(10s);
  const TimePoint stopped = clock.now();
  server->stop();
  clock.advance(120s);

  auto polls = polls_since(stopped);
  auto failed =
      std::find_if(polls.begin(), polls.end(), [](const auto& p) { return p.outcome == "failed"; });
  ASSERT_NE(failed, polls.end());
  const TimePoint down = failed->at;
  std::vector<milliseconds> pauses;
  for (auto it = failed; it != polls.end(); ++it) {
    EXPECT_EQ(it->outcome, "failed");
    pauses.push_back(ms(it->at - down));
  }
  pauses.resize(std::min<std::size_t>(pauses.size(), 8));
  EXPECT_EQ(pauses, (std::vector<milliseconds>{0ms, 1s, 3s, 7s, 15s, 30s, 45s, 60s}));
  EXPECT_FALSE(shell->sync()->listener_connected());

  // Once the listener is not connected, every 15 s timeout runs a sync, which fails.
  auto runs = runs_since(down + 1s);
  ASSERT_GE(runs.size(), 5u);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_FALSE(runs[i].ok) << i;
    if (i > 0) {
      EXPECT_EQ(ms(runs[i].at - runs[i - 1].at), 15s) << i;
    }
  }
  EXPECT_EQ(platform.emitted("synced").back(), 0);
  auto status = shell->sync()->status();
  ASSERT_TRUE(status.error.has_value());
  EXPECT_NE(status.error->find("sync server"), std::string::npos) << *status.error;
  EXPECT_TRUE(status.last.has_value());  // from the run before the server went away
}

TEST_F(SyncLoop, AnotherDevicesChangeRunsASyncAtOnce) {
  const std::string code = store_sync_code();
  start_shell();
  clock.advance(1s);  // the first run announced the account

  // The laptop joins the account and pushes a task.
  TempDir laptop_dir;
  auto laptop_store =
      ASSERT_VALUE(open_store((laptop_dir.path() / "brindo.db").string(), clock.wall()));
  SharedStore laptop(std::move(laptop_store));
  ASSERT_OK(enable_sync(laptop.unguarded(), server->base_url(), code));
  ASSERT_OK(capture(laptop.unguarded(), "From the laptop", Placement{}));
  ASSERT_OK(run_sync(laptop));

  const TimePoint before = clock.now();
  clock.advance(31s);  // the listener's next poll comes within 30 s
  auto polls = polls_since(before);
  auto changed = std::find_if(polls.begin(), polls.end(),
                              [](const auto& p) { return p.outcome == "changed"; });
  ASSERT_NE(changed, polls.end());
  auto runs = runs_since(before);
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs[0].at, changed->at);  // no 0.5 s hold
  EXPECT_TRUE(runs[0].ok);
  EXPECT_GT(runs[0].applied, 0u);
  EXPECT_GT(platform.emitted("synced").back().get<std::int64_t>(), 0);

  auto inbox = ASSERT_VALUE(call("view", {{"view", {{"kind", "inbox"}}}}));
  ASSERT_EQ(inbox.size(), 1u);
  EXPECT_EQ(inbox[0]["title"], "From the laptop");
}

// The real sync through the real clock, telling when a long poll is in flight with no run since
// it began, so that the server holds it.
class HeldPollSync final : public SyncBackend {
 public:
  Result<SyncReport> run(AppState& state, const std::filesystem::path& files) override {
    change([&] { ++runs_in_flight_; });
    auto report = real_.run(state, files);
    change([&] {
      --runs_in_flight_;
      ++runs_ended_;
    });
    return report;
  }
  Result<bool> wait(AppState& state) override {
    change([&] { poll_after_runs_ = runs_ended_; });
    auto changed = real_.wait(state);
    change([&] {
      poll_after_runs_.reset();
      last_poll_ = changed ? Status{} : Status(std::unexpected(changed.error()));
    });
    return changed;
  }
  void stop() override { real_.stop(); }

  bool wait_for_held_poll(std::chrono::seconds bound) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [this] {
      return runs_ended_ > 0 && runs_in_flight_ == 0 && poll_after_runs_ == runs_ended_;
    });
  }
  std::optional<Status> last_poll() {
    std::lock_guard lock(mutex_);
    return last_poll_;
  }

 private:
  template <class F>
  void change(F&& f) {
    std::lock_guard lock(mutex_);
    f();
    changed_.notify_all();
  }

  ServerSync real_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int runs_in_flight_ = 0;
  int runs_ended_ = 0;
  std::optional<int> poll_after_runs_;  // runs ended when the poll in flight began
  std::optional<Status> last_poll_;
};

TEST(SyncQuit, QuitEndsALongPollTheServerHoldsAndEveryThreadEnds) {
  TempDir dir;
  sync_server::ServerOptions options;
  options.port = 0;
  options.hold = sync_server::kMaxHold;
  options.db_path = dir.path() / "sync.db";
  auto server = ASSERT_VALUE(sync_server::SyncServer::start(options));
  const auto data = dir.path() / "data";
  std::filesystem::create_directories(data);
  {
    auto store = ASSERT_VALUE(open_store((data / "brindo.db").string(), SystemClock::instance()));
    ASSERT_OK(enable_sync(store, server->base_url(), std::nullopt));
  }

  ThreadGroup threads;
  SystemShellClock clock(threads.stop_token());
  RecordingPlatform platform;
  RecordingBackups backups;
  HeldPollSync sync;
  Shell shell(ShellParts{platform, clock, threads, backups, sync}, shell_environment(data));
  (void)shell.run();
  ASSERT_TRUE(sync.wait_for_held_poll(std::chrono::seconds(60)));

  // A bound well below the server's hold: only ending the poll lets the listener end within it.
  shell.shut_down(std::chrono::seconds(40));
  EXPECT_EQ(threads.running().size(), 0u) << "threads still running";
  auto poll = sync.last_poll();
  ASSERT_TRUE(poll.has_value());
  ASSERT_FALSE(*poll);
  EXPECT_EQ(poll->error().kind(), ErrorKind::kStopped) << poll->error().full();
}

}  // namespace
}  // namespace brindo::testing
