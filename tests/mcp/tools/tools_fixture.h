#pragma once
// A temporary database opened the way the MCP mode opens it (under the server's own device id),
// all tools registered, and calls made through the JSON-RPC router as a client makes them.
// Local time is UTC; "now" is 2026-03-05T07:08:09Z, a Thursday.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "core/base/json.h"
#include "core/store/store.h"
#include "mcp/rpc_router.h"
#include "mcp/tools.h"
#include "support/temp_store.h"

namespace brindo::testing {

struct ToolOutcome {
  bool error = false;
  std::string text;
};

class ToolsFixture : public ::testing::Test {
 protected:
  ToolsFixture() {
    setenv("TZ", "UTC", 1);
    tzset();
    register_tools(tools_);
    window_device_ = store_->device_id;
    Status switched = meta_init(*store_, "device_id_claude");
    EXPECT_TRUE(switched) << switched.error().full();
  }

  // The tool's text exactly as the client receives it, and whether it is a failure.
  ToolOutcome call(const std::string& name, Json arguments = Json::object()) {
    Json message = {{"jsonrpc", "2.0"},
                    {"id", 1},
                    {"method", "tools/call"},
                    {"params", {{"name", name}, {"arguments", std::move(arguments)}}}};
    std::optional<Json> reply = router_.handle(message);
    if (!reply) return {true, "(no reply)"};
    const Json& result = (*reply)["result"];
    return {result.value("isError", false), result["content"][0]["text"].get<std::string>()};
  }

  // A call that must succeed, its text read as JSON.
  Json json_call(const std::string& name, Json arguments = Json::object()) {
    ToolOutcome outcome = call(name, std::move(arguments));
    EXPECT_FALSE(outcome.error) << name << ": " << outcome.text;
    if (outcome.error) return nullptr;
    return Json::parse(outcome.text);
  }

  // A call that must succeed with a text.
  std::string text_call(const std::string& name, Json arguments = Json::object()) {
    ToolOutcome outcome = call(name, std::move(arguments));
    EXPECT_FALSE(outcome.error) << name << ": " << outcome.text;
    return outcome.text;
  }

  std::int64_t txn_count() {
    return store_->conn.query_value<std::int64_t>("SELECT count(*) FROM txns").value_or(-1);
  }

  std::filesystem::path files_dir() const { return store_.dir() / "files"; }

  TempStore store_;
  std::string window_device_;
  ToolRegistry tools_;
  RpcRouter router_{tools_, &*store_, store_.dir() / "files", store_.clock()};
};

}  // namespace brindo::testing
