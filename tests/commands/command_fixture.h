#pragma once
// A fixture for command families: the real command table over a fresh store in a temporary
// folder, local time UTC, "now" fixed at 2026-03-05T07:08:09Z (today is 2026-03-05), and a
// count of the sync wake-ups the commands send.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "commands/app_state.h"
#include "commands/command_table.h"
#include "core/base/json.h"
#include "support/fixed_clock.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/temp_store.h"

namespace brindo::testing {

// A call that must fail with `error` (the argument error) before the store is touched.
struct ArgumentCase {
  std::string_view command;
  std::string_view args;
  std::string error;
};

class CommandFixture : public ::testing::Test {
 protected:
  CommandFixture() : tz_("TZ", "UTC"), wall_(kDefaultNowMs), router_(build_command_router()) {
    state_ = std::move(*open_app_state(dir_ / "brindo.db", wall_));
    state_->set_sync_wake([this] { ++wakes_; });
    services_.app = state_.get();
  }

  Store& store() { return state_->store(); }

  // The reply as the page receives it: compact JSON, or "error: " and the message.
  std::string call(std::string_view name, std::string_view args = "{}") {
    auto r = router_.run(services_, name, CommandPayload(*parse_json(args)));
    return r ? json_compact(*r) : "error: " + r.error().message();
  }
  // A call that answers a JSON string (a new id): the id, or a failed expectation.
  std::string call_for_id(std::string_view name, std::string_view args) {
    auto r = router_.run(services_, name, CommandPayload(*parse_json(args)));
    EXPECT_TRUE(r && r->is_string()) << name << " " << args << ": "
                                     << (r ? json_compact(*r) : r.error().message());
    return r && r->is_string() ? r->get<std::string>() : std::string();
  }

  // Every case fails with its error text, and none of them took the store or wrote anything.
  void expect_rejected_before_store(std::span<const ArgumentCase> cases) {
    const auto txns = txn_count();
    for (const auto& c : cases) {
      EXPECT_EQ(call(c.command, c.args), "error: " + c.error) << c.command << " " << c.args;
    }
    EXPECT_EQ(txn_count(), txns);
    EXPECT_EQ(state_->holder().get(), "");
  }

  std::int64_t txn_count() {
    return *store().conn.query_value<std::int64_t>("SELECT count(*) FROM txns");
  }

  ScopedEnv tz_;
  FixedClock wall_;
  TempDir dir_;
  std::unique_ptr<AppState> state_;
  CommandServices services_;
  CommandRouter router_;
  int wakes_ = 0;
};

// Each named command is in the real table, runs on a worker and carries its label number.
inline void expect_worker_commands(
    std::initializer_list<std::pair<std::string_view, int>> expected) {
  const CommandRouter router = build_command_router();
  for (const auto& [name, line] : expected) {
    const CommandDescriptor* d = router.find(name);
    ASSERT_NE(d, nullptr) << name;
    EXPECT_EQ(d->run, CommandRun::Worker) << name;
    EXPECT_EQ(d->store_line, line) << name;
  }
}

}  // namespace brindo::testing
