// The store-access frame: busy retry, the short error text, sequence publishing, the sync
// wake-up, holder labels, the poisoned store lock and the slow-log line.

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "commands/store_access/app_state.h"
#include "commands/store_access/fake_monotonic_clock.h"
#include "commands/store_access/with_store.h"
#include "core/store/sqlite.h"
#include "core/store/txn.h"
#include "core/store/txn_seq.h"
#include "support/file_text.h"
#include "support/fixed_clock.h"
#include "support/result_asserts.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace brindo {
namespace {

using namespace std::chrono_literals;

// 2024-03-05 14:07:09 UTC
constexpr std::int64_t kNowMs = 1709647629000;

// Wall time is fixed and monotonic time moves when a test or a retry sleep moves it, so slow lines
// can be compared as exact text. The state is given both clocks and has to be destroyed before
// them, which is why it is declared after them.
class StoreAccessTest : public ::testing::Test {
 protected:
  StoreAccessTest() : tz_("TZ", "UTC"), wall_(kNowMs) {
    state_ = std::move(*open_app_state(dir_ / "db" / "brindo.db", wall_, mono_));
    state_->set_sync_wake([this] { ++wakes_; });
  }

  std::string slow_log() const { return testing::read_file(dir_ / "db" / "slow.log"); }

  // The store is a parameter because one test passes a second connection's store instead of the
  // one that with_store hands out.
  Status add_area(Store& store, const std::string& title) {
    auto txn = BRINDO_TRY(begin_txn(store, "Add area", TxnKind::Do));
    BRINDO_TRY(insert_row(txn, EntityKind::Area, {{"title", title}}));
    BRINDO_TRY(commit_txn(std::move(txn)));
    return {};
  }

  testing::ScopedEnv tz_;
  testing::TempDir dir_;
  testing::FixedClock wall_;
  testing::FakeMonotonicClock mono_;
  std::unique_ptr<AppState> state_;
  int wakes_ = 0;
};

TEST_F(StoreAccessTest, LockedErrorsAreRetriedEvery250MsAndTheSlowLineShowsTheRun) {
  int attempts = 0;
  auto result = with_store(*state_, 352, [&](Store&) -> Result<int> {
    // The busy error lies under a wrapping message, as an operation would return it, and still has
    // to be recognised. Three failures mean three sleeps of 250 ms, which is the 750 ms in the
    // slow line.
    if (++attempts <= 3)
      return fail(
          Error::wrap("completing the task", sqlite_error("database is locked", SQLITE_BUSY)));
    return 7;
  });
  ASSERT_OK(result);
  EXPECT_EQ(*result, 7);
  EXPECT_EQ(attempts, 4);
  EXPECT_EQ(mono_.sleeps(), 3);
  EXPECT_EQ(slow_log(),
            "2024-03-05 14:07:09 command at line 352: waited 0 ms (held by ), ran 750 ms\n");
}

TEST_F(StoreAccessTest, BusyRetryGivesUpAfterSixtySecondsWithTheShortText) {
  // The 240 sleeps of 250 ms add up to 60 s, and the first attempt makes 241. A failure at 59.75 s
  // still counts as 59 whole seconds and gets another try; the one at 60 s does not.
  int attempts = 0;
  auto result = with_store(*state_, 532, [&](Store&) -> Status {
    ++attempts;
    return fail(Error::wrap("redoing", sqlite_error("database table is locked", SQLITE_LOCKED)));
  });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "redoing");
  // The SQLite error that caused the failure is cut off the returned error, so a caller sees the
  // outer message alone.
  EXPECT_EQ(result.error().cause(), nullptr);
  // A retry starts while at most 59 whole seconds have passed: attempts at 0, 0.25, ... 60 s.
  EXPECT_EQ(attempts, 241);
}

TEST_F(StoreAccessTest, OtherErrorsEndAtOnceWithTheOutermostMessage) {
  int attempts = 0;
  auto result = with_store(*state_, 342, [&](Store&) -> Result<Json> {
    ++attempts;
    // full() would join the causes to the message, so the bare outer text below shows that the
    // inner error was dropped.
    return fail(Error::wrap("reading the task", Error("Query returned no rows")));
  });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().full(), "reading the task");
  EXPECT_EQ(attempts, 1);
  // The fake clock did not move, so the run took 0 ms and stayed under the slow-log threshold.
  EXPECT_EQ(slow_log(), "");
}

TEST_F(StoreAccessTest, SequenceIsPublishedAlwaysAndTheSyncWakesOnlyWhenItGrew) {
  ASSERT_OK(with_store(*state_, 462, [&](Store& s) { return add_area(s, "Home"); }));
  const std::int64_t after_write = state_->last_txn_seq().load();
  EXPECT_EQ(after_write, 1);
  EXPECT_EQ(wakes_, 1);

  // A read, a write that changes nothing and a failure publish the same number, wake nothing.
  state_->last_txn_seq().store(0);
  // The published number was set to 0 by hand, so finding it restored proves that this call wrote
  // it. The wake count stays at 1 although the number rises from 0 to 1: growth is not measured
  // against the published value.
  ASSERT_TRUE(
      with_store(*state_, 332, [](Store& s) -> Result<std::int64_t> { return max_txn_seq(s); }));
  EXPECT_EQ(state_->last_txn_seq().load(), after_write);
  state_->last_txn_seq().store(0);
  // A transaction committed without any change gets no new sequence number, so it looks like a
  // read from outside.
  ASSERT_TRUE(with_store(*state_, 362, [](Store& s) -> Status {
    auto txn = BRINDO_TRY(begin_txn(s, "Edit", TxnKind::Do));
    BRINDO_TRY(commit_txn(std::move(txn)));
    return {};
  }));
  EXPECT_EQ(state_->last_txn_seq().load(), after_write);
  state_->last_txn_seq().store(0);
  EXPECT_FALSE(with_store(*state_, 352, [](Store&) -> Status { return fail("no such task"); }));
  EXPECT_EQ(state_->last_txn_seq().load(), after_write);
  EXPECT_EQ(wakes_, 1);

  // A failing attempt that wrote and rolled back leaves no new transaction either.
  EXPECT_FALSE(with_store(*state_, 462, [&](Store& s) -> Status {
    auto txn = BRINDO_TRY(begin_txn(s, "Add area", TxnKind::Do));
    BRINDO_TRY(insert_row(txn, EntityKind::Area, {{"title", "Work"}}));
    // Returning here destroys txn without a commit, and the inserted row goes with it.
    return fail("gave up");
  }));
  EXPECT_EQ(state_->last_txn_seq().load(), after_write);
  EXPECT_EQ(wakes_, 1);
}

TEST_F(StoreAccessTest, AnotherProcessCommittingDuringAReadWakesTheSync) {
  // A second store on the same file stands in for another process.
  auto other = open_store((dir_ / "db" / "brindo.db").string());
  ASSERT_TRUE(other);
  // The lambda ignores the store it is given and writes through the other connection. The wake
  // must therefore come from the number read from the database, not from what this connection did.
  // It also needs the frame to hold no write lock while the lambda runs.
  ASSERT_OK(with_store(*state_, 300, [&](Store&) { return add_area(*other, "Elsewhere"); }));
  EXPECT_EQ(state_->last_txn_seq().load(), 1);
  EXPECT_EQ(wakes_, 1);
}

TEST_F(StoreAccessTest, WithoutAnInstalledWakeNothingIsSent) {
  auto bare = open_app_state(dir_ / "other" / "brindo.db", wall_, mono_);
  ASSERT_TRUE(bare);
  // The new transaction would call for a wake here, and this state has none installed; the call
  // must simply succeed.
  ASSERT_OK(with_store(**bare, 462, [&](Store& s) { return add_area(s, "Home"); }));
  EXPECT_EQ((*bare)->last_txn_seq().load(), 1);
}

TEST_F(StoreAccessTest, TheLineNamesTheHolderReadBeforeWaitingAndLeavesACommandBehind) {
  state_->shared().holder().set(holder_label::kReminderCheck);
  ASSERT_TRUE(with_store(*state_, 527, [&](Store&) -> Status {
    // By the time the lambda runs, the label is already the command's own, so the earlier one had
    // to be read before the store was taken.
    EXPECT_EQ(state_->shared().holder().get(), holder_label::kCommand);
    // The time passes inside the lambda and so counts as "ran"; 312 ms is enough for a line to be
    // written.
    mono_.advance(312ms);
    return {};
  }));
  // The label is not cleared when the command ends; it stays until the next user of the store sets
  // another.
  EXPECT_EQ(state_->shared().holder().get(), "a command");
  EXPECT_EQ(slow_log(),
            "2024-03-05 14:07:09 command at line 527: waited 0 ms (held by reminder check), ran "
            "312 ms\n");

  // A poisoned holder record reads as the empty text and keeps its label.
  state_->shared().holder().poison_for_test();
  EXPECT_EQ(state_->shared().holder().get(), "");
}

TEST_F(StoreAccessTest, AnExceptionPoisonsTheStoreForEveryLaterCommand) {
  // The frame does not turn an exception into an error result: it goes on to the caller and leaves
  // the lock poisoned.
  EXPECT_THROW(
      (void)with_store(*state_, 352, [](Store&) -> Status { throw std::runtime_error("boom"); }),
      std::runtime_error);
  EXPECT_TRUE(state_->shared().poisoned());

  // The label and the -1 are marks that a command would overwrite once it held the store. Both
  // must survive, which shows that the refusal comes before the label is set and before the
  // sequence is published.
  state_->shared().holder().set(holder_label::kSync);
  state_->last_txn_seq().store(-1);
  mono_.advance(1s);
  int runs = 0;
  auto result = with_store(*state_, 352, [&](Store&) -> Status {
    ++runs;
    return {};
  });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "poisoned lock: another task failed inside");
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(state_->shared().holder().get(), "sync");
  EXPECT_EQ(state_->last_txn_seq().load(), -1);
  EXPECT_EQ(slow_log(), "");
}

TEST(StoreAccessFrame, BusyTestLooksForTheKindThroughTheWholeChain) {
  EXPECT_TRUE(is_busy_error(sqlite_error("database is locked", SQLITE_BUSY)));
  // SQLITE_BUSY_SNAPSHOT is an extended code with SQLITE_BUSY in its low byte, so comparing the
  // full code with SQLITE_BUSY would miss it.
  EXPECT_TRUE(is_busy_error(sqlite_error("database is locked", SQLITE_BUSY_SNAPSHOT)));
  EXPECT_TRUE(is_busy_error(Error::wrap("saving", sqlite_error("table locked", SQLITE_LOCKED))));
  EXPECT_TRUE(is_busy_error(
      Error::wrap("saving", Error::wrap("x", sqlite_error("database is busy", SQLITE_BUSY)))));
  EXPECT_FALSE(is_busy_error(sqlite_error("database or disk is full", SQLITE_FULL)));
  // The text alone decides nothing: a message that merely says so is not SQLite's busy.
  EXPECT_FALSE(is_busy_error(Error("database is locked")));
}

TEST_F(StoreAccessTest, AFailureKeepsItsKindAndWritesTheWholeChainToStandardError) {
  ::testing::internal::CaptureStderr();
  auto result = with_store(*state_, 367, [](Store&) -> Status {
    // The kind sits on the inner error, which is dropped from the result, so it has to be carried
    // over to the outer message that remains.
    return fail(Error::wrap("deleting the task", Error("no such task", ErrorKind::kNotFound)));
  });
  // The capture is ended before the first ASSERT can leave the test, because gtest allows one
  // capture of standard error at a time and a later one would abort.
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "deleting the task");
  EXPECT_EQ(result.error().kind(), ErrorKind::kNotFound);
  EXPECT_EQ(err, "command at line 367 failed: deleting the task: no such task\n");
}

}  // namespace
}  // namespace brindo
