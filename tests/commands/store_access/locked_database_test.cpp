// A command while another connection holds the database's write lock: the command waits the
// lock out through the busy retry and its slow line names the holder it found.

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "commands/command_router.h"
#include "commands/store_access/app_state.h"
#include "commands/store_access/store_line.h"
#include "core/store/txn.h"
#include "support/file_text.h"
#include "support/fixed_clock.h"
#include "support/result_asserts.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace brindo {
namespace {

using namespace std::chrono_literals;

// The title is read before with_store, so a bad argument returns without touching the store. The
// whole transaction sits inside the lambda, which lets a retry after a busy error begin it afresh.
Result<Json> add_area(const CommandContext& ctx) {
  const std::string title = BRINDO_TRY(ctx.args().text("title"));
  return ctx.with_store([&](Store& store) -> Result<Json> {
    auto txn = BRINDO_TRY(begin_txn(store, "Add area", TxnKind::Do));
    std::string id = BRINDO_TRY(insert_row(txn, EntityKind::Area, {{"title", title}}));
    BRINDO_TRY(commit_txn(std::move(txn)));
    return Json(id);
  });
}

TEST(LockedDatabase, ACommandSucceedsAfterTheWriteLockGoesAndLogsItsWait) {
  testing::ScopedEnv tz("TZ", "UTC");
  testing::TempDir dir;
  const testing::FixedClock wall(1709647629000);  // 2024-03-05 14:07:09 UTC
  const auto db = dir / "brindo.db";
  auto state = std::move(*open_app_state(db, wall));
  int wakes = 0;
  state->set_sync_wake([&] { ++wakes; });
  // SQLite gives up quickly here, so the command's own retry does the waiting.
  ASSERT_TRUE(state->shared().unguarded().conn.set_busy_timeout(50));
  // The slow line is expected to name this label. It still says "waited 0 ms", because the shared
  // store itself is free and the time spent on SQLite's lock counts as running.
  state->shared().holder().set(holder_label::kReminderCheck);

  CommandRouter router;
  router.add({"test_add_area", CommandRun::Worker, store_line::kCreateArea, add_area});
  CommandServices services{state.get()};

  // BEGIN IMMEDIATE takes the write lock at once, without any row being written.
  auto other = Connection::open(db.string(), kStoreOpenFlags);
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->execute_batch("BEGIN IMMEDIATE"));
  // The thread uses `other` by reference and must be joined before the test can leave, so no
  // ASSERT stands between its start and the join.
  std::thread release([&] {
    std::this_thread::sleep_for(2s);
    (void)other->execute_batch("ROLLBACK");
  });

  const auto started = std::chrono::steady_clock::now();
  auto result = router.run(services, "test_add_area", Json{{"title", "Garden"}});
  const auto took = std::chrono::steady_clock::now() - started;
  release.join();

  ASSERT_OK(result);
  EXPECT_TRUE(result->is_string());
  // The sleep may begin a little before `started` is read, hence 1900 ms and not the full 2 s.
  EXPECT_GE(took, 1900ms);
  EXPECT_EQ(state->last_txn_seq().load(), 1);
  EXPECT_EQ(wakes, 1);

  std::smatch m;
  const std::string log = testing::read_file(dir / "slow.log");
  // The wall clock stands still, so the time stamp is exact; the retry waits in real time, so the
  // run time is matched as a number and checked below.
  ASSERT_TRUE(std::regex_match(
      log, m,
      std::regex("2024-03-05 14:07:09 command at line 462: waited 0 ms \\(held by reminder "
                 "check\\), ran ([0-9]+) ms\n")))
      << log;
  EXPECT_GE(std::stoi(m[1]), 1900);
}

}  // namespace
}  // namespace brindo
