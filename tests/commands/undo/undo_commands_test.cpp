// undo, redo and txn_task through the router, as the page calls them.

#include <gtest/gtest.h>

#include <chrono>

#include "commands/command_table.h"
#include "commands/store_access/app_state.h"
#include "core/base/stop_check.h"
#include "core/base/thread_group.h"
#include "core/model/capture.h"
#include "core/model/containers.h"
#include "core/model/steps.h"
#include "support/result_asserts.h"
#include "support/temp_dir.h"

namespace brindo {
namespace {

class UndoCommandsTest : public ::testing::Test {
 protected:
  UndoCommandsTest() : router_(build_command_router()) {
    state_ = std::move(*open_app_state(dir_ / "brindo.db"));
    state_->set_sync_wake([this] { ++wakes_; });
    services_.app = state_.get();
  }

  Store& store() { return state_->shared().unguarded(); }
  // The reply as the page receives it: compact JSON, or the error text.
  std::string call(std::string_view name, Json args = Json::object()) {
    auto r = router_.run(services_, name, CommandPayload(std::move(args)));
    return r ? json_compact(*r) : "error: " + r.error().message();
  }
  std::string newest_txn_id() {
    return *store().conn.query_value<std::string>("SELECT id FROM txns ORDER BY seq DESC LIMIT 1");
  }

  testing::TempDir dir_;
  std::unique_ptr<AppState> state_;
  CommandServices services_;
  CommandRouter router_;
  int wakes_ = 0;
};

TEST_F(UndoCommandsTest, UndoUndoRedoRedoAnswersTheLabelsAndWakesTheSyncEachTime) {
  ASSERT_OK(capture(store(), "Buy milk", Placement{}));
  ASSERT_OK(capture(store(), "Call Ann", Placement{}));

  EXPECT_EQ(call("undo"), R"("Add \"Call Ann\"")");
  EXPECT_EQ(call("undo", Json{{"unrelated", 1}}), R"("Add \"Buy milk\"")");
  EXPECT_EQ(call("undo"), "null");
  EXPECT_EQ(wakes_, 2);
  EXPECT_EQ(call("redo"), R"("Add \"Buy milk\"")");
  EXPECT_EQ(call("redo"), R"("Add \"Call Ann\"")");
  EXPECT_EQ(call("redo"), "null");
  EXPECT_EQ(wakes_, 4);
  EXPECT_EQ(state_->last_txn_seq().load(), 6);
  EXPECT_EQ(ASSERT_VALUE(store().conn.query_value<std::int64_t>(
                "SELECT count(*) FROM tasks WHERE deleted = 0")),
            2);

  // A new action after an undo closes the way back.
  EXPECT_EQ(call("undo"), R"("Add \"Call Ann\"")");
  ASSERT_OK(create_area(store(), "Home"));
  EXPECT_EQ(call("redo"), "null");
}

// Once the program quits, an undo or redo in flight stops before it writes a change back and
// leaves the store and the history as they were.
TEST_F(UndoCommandsTest, UndoAndRedoStopAtQuit) {
  ASSERT_OK(capture(store(), "Buy milk", Placement{}));
  ASSERT_OK(capture(store(), "Call Ann", Placement{}));
  EXPECT_EQ(call("undo"), R"("Add \"Call Ann\"")");
  const auto txns =
      ASSERT_VALUE(store().conn.query_value<std::int64_t>("SELECT count(*) FROM txns"));
  ThreadGroup threads;
  services_.threads = &threads;
  ASSERT_TRUE(threads.stop(std::chrono::milliseconds(0)).empty());
  const std::string stopped = "error: " + std::string(kStoppedAtQuit);
  EXPECT_EQ(call("undo"), stopped);
  EXPECT_EQ(call("redo"), stopped);
  EXPECT_EQ(ASSERT_VALUE(store().conn.query_value<std::int64_t>("SELECT count(*) FROM txns")),
            txns);
  EXPECT_EQ(ASSERT_VALUE(store().conn.query_value<std::int64_t>(
                "SELECT count(*) FROM tasks WHERE deleted = 0")),
            1);
  EXPECT_EQ(wakes_, 1);
}

TEST_F(UndoCommandsTest, TxnTaskNamesTheTaskOfAStepChangeOrNothing) {
  const std::string task = *capture(store(), "Pack", Placement{});
  const std::string task_txn = newest_txn_id();
  ASSERT_OK(add_step(store(), task, "Socks"));
  const std::string step_txn = newest_txn_id();
  ASSERT_OK(create_area(store(), "Travel"));
  const std::string area_txn = newest_txn_id();

  EXPECT_EQ(call("txn_task", Json{{"id", step_txn}}),
            R"({"task":")" + task + R"(","inside":true})");
  EXPECT_EQ(call("txn_task", Json{{"id", task_txn}}),
            R"({"task":")" + task + R"(","inside":false})");
  EXPECT_EQ(call("txn_task", Json{{"id", area_txn}}), "null");
  EXPECT_EQ(call("txn_task", Json{{"id", "no such txn"}}), "null");
  EXPECT_EQ(call("txn_task"),
            "error: invalid args `id` for command `txn_task`: command txn_task missing required "
            "key id");
  EXPECT_EQ(wakes_, 0);
}

TEST(CommandTable, HoldsTheRegisteredFamilies) {
  const CommandRouter router = build_command_router();
  for (std::string_view name : {"note_slow", "redo", "txn_task", "undo"})
    EXPECT_NE(router.find(name), nullptr) << name;
  EXPECT_EQ(router.find("note_slow")->run, CommandRun::Inline);
  EXPECT_EQ(router.find("undo")->run, CommandRun::Worker);
  EXPECT_EQ(router.find("undo")->store_line, 527);
  EXPECT_EQ(router.find("redo")->store_line, 532);
  EXPECT_EQ(router.find("txn_task")->store_line, 545);
}

}  // namespace
}  // namespace brindo
