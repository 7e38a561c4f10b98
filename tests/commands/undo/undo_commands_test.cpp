// undo, redo and txn_task through the router, as the page calls them.

#include <gtest/gtest.h>

#include <chrono>

#include "commands/command_table.h"
#include "commands/store_access/app_state.h"
#include "commands/store_access/stored_mark.h"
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
  // The reply and what the call stored, as the page's changes ask for them.
  std::string call_marked(std::string_view name, Json args = Json::object()) {
    StoredMark mark;
    auto r = router_.run(services_, name, CommandPayload(std::move(args)), &mark);
    return (r ? json_compact(*r) : "error: " + r.error().message()) + " " +
           json_compact(to_json(mark));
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

// Each call says what it stored itself, so that two changes close together never take each
// other's undo id from a read made after both.
TEST_F(UndoCommandsTest, ACallSaysWhatItStoredWithItsOwnUndoId) {
  const std::string task = ASSERT_VALUE(capture(store(), "Task A", Placement{}));
  const std::string added = newest_txn_id();
  const std::string nothing = R"({"stored":false,"undo_id":null,"undo":null,"undid":null})";
  const std::string star = R"("Star \"Task A\"")";
  const Json starring = Json{{"id", task}, {"changes", Json{{"important", true}}}};

  const std::string starred = call_marked("update_task", starring);
  EXPECT_EQ(starred, R"(null {"stored":true,"undo_id":")" + newest_txn_id() + R"(","undo":)" +
                         star + R"(,"undid":null})");
  const std::string star_txn = newest_txn_id();
  EXPECT_EQ(call_marked("update_task", starring), "null " + nothing);
  const std::string read = call_marked("sidebar");
  EXPECT_EQ(read.substr(read.rfind(' ') + 1), nothing);
  EXPECT_EQ(call_marked("complete", Json{{"id", "no such task"}}),
            "error: task no such task does not exist " + nothing);

  // An undo names the change it took back and leaves nothing Undo would take back among what
  // it wrote; a redo names the change it wrote, which Undo takes back next.
  const std::string undone = R"({"stored":true,"undo_id":null,"undo":null,"undid":")";
  EXPECT_EQ(call_marked("undo"), star + " " + undone + star_txn + R"("})");
  const std::string redone = call_marked("redo");
  const std::string redo_txn = newest_txn_id();
  EXPECT_EQ(redone, star + R"( {"stored":true,"undo_id":")" + redo_txn + R"(","undo":)" + star +
                        R"(,"undid":null})");
  EXPECT_EQ(call_marked("undo"), star + " " + undone + redo_txn + R"("})");
  EXPECT_EQ(call_marked("undo"), R"("Add \"Task A\"" )" + undone + added + R"("})");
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
