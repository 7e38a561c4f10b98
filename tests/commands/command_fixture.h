#pragma once
// A fresh store in a temporary folder behind the real command table, with a fixed wall clock in
// UTC, a counter of sync wake-ups, a tapped-task holder, the attachments folder, empty import
// holders and a recording desktop: the page's view of the backend.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "commands/command_table.h"
#include "commands/held_lists.h"
#include "commands/recording_desktop.h"
#include "commands/store_access/app_state.h"
#include "core/base/json.h"
#include "support/fixed_clock.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace brindo::testing {

// A call that must fail with `error` (the argument error) before the store is touched.
struct ArgumentCase {
  std::string_view command;
  std::string_view args;  // JSON text
  std::string error;
};

class CommandFixture : public ::testing::Test {
 protected:
  // 2024-03-05T13:27:09Z.
  static constexpr std::int64_t kNowMs = 1709645229000;

  CommandFixture() : tz_("TZ", "UTC"), wall_(kNowMs), router_(build_command_router()) {
    state_ = std::move(*open_app_state(dir_ / "brindo.db", wall_));
    state_->set_sync_wake([this] { ++wakes_; });
    services_.app = state_.get();
    services_.tapped = &tapped_;
    services_.files = &files_;
    services_.imports = &imports_;
    services_.desktop = &desktop_;
  }

  Store& store() { return state_->shared().unguarded(); }

  // The reply as the page receives it: compact JSON, or "error: " and the error text.
  std::string call(std::string_view name, const Json& args = Json::object()) {
    auto r = router_.run(services_, name, CommandPayload(args));
    return r ? json_compact(*r) : "error: " + r.error().message();
  }
  // The reply parsed, for replies too long to write out; fails the test on an error.
  Json call_json(std::string_view name, const Json& args = Json::object()) {
    auto r = router_.run(services_, name, CommandPayload(args));
    EXPECT_TRUE(r) << name << ": " << r.error().message();
    return r ? *r : Json();
  }

  // call() with the arguments written as JSON text.
  std::string call_text(std::string_view name, std::string_view args) {
    return call(name, *parse_json(args));
  }
  // The id a creating call answers as a JSON string; fails the test on anything else.
  std::string call_for_id(std::string_view name, std::string_view args) {
    const Json reply = call_json(name, *parse_json(args));
    EXPECT_TRUE(reply.is_string()) << name << " " << args << ": " << json_compact(reply);
    return reply.is_string() ? reply.get<std::string>() : std::string();
  }
  // Every case fails with its error text; none of them took the store or wrote anything.
  void expect_rejected_before_store(std::span<const ArgumentCase> cases) {
    const auto txns = txn_count();
    for (const auto& c : cases) {
      EXPECT_EQ(call_text(c.command, c.args), "error: " + c.error) << c.command << " " << c.args;
    }
    EXPECT_EQ(txn_count(), txns);
    EXPECT_EQ(state_->shared().holder().get(), "");
  }

  std::int64_t txn_count() {
    return *store().conn.query_value<std::int64_t>("SELECT count(*) FROM txns");
  }
  std::string newest_txn_label() {
    return *store().conn.query_value<std::string>(
        "SELECT label FROM txns ORDER BY seq DESC LIMIT 1");
  }

  ScopedEnv tz_;
  TempDir dir_;
  FixedClock wall_;
  std::unique_ptr<AppState> state_;
  TappedTask tapped_;
  std::filesystem::path files_ = dir_ / "files";  // the attachments folder beside the database
  ImportHolders imports_;
  RecordingDesktop desktop_;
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
