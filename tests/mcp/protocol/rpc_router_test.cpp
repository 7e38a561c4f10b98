/*
 * These tests send JSON-RPC messages to RpcRouter and compare the replies as the exact text a
 * client would get. The fixture registers small tools that succeed, fail or throw, and the router
 * finds them through the shared ToolRegistry. The echo tool stores what it was called with, so
 * tests can check the arguments and the context as well as the reply. Replies are written with
 * sorted keys, which makes comparing text reliable. The last tests check the local day and the key
 * sorting on their own.
 */
#include "mcp/rpc_router.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "mcp/sorted_json.h"
#include "support/fixed_clock.h"

namespace brindo {
namespace {

// 2026-03-04 12:00 UTC: the same local day in every time zone the test sets.
constexpr std::int64_t kNoon = 1772625600000;

class RpcRouterTest : public ::testing::Test {
 protected:
  RpcRouterTest() {
    // The router's "today" is a local date, so the zone is fixed before any call; tzset makes the
    // C library take up the change.
    setenv("TZ", "UTC", 1);
    tzset();
    tools_.add("echo", [this](const Json& arguments, ToolContext& context) -> Result<Json> {
      seen_arguments_ = arguments;
      seen_today_ = context.today;
      seen_files_dir_ = context.files_dir;
      // The keys are deliberately out of order, so that the reply shows them being sorted.
      return Json{{"zeta", 1}, {"alpha", Json::array()}, {"mid", Json::object()}};
    });
    tools_.add("say", [](const Json&, ToolContext&) -> Result<Json> { return Json("Done."); });
    tools_.add("broken", [](const Json&, ToolContext&) -> Result<Json> {
      // The context goes in front of the cause, giving "task t1 does not exist: disk on fire".
      return with_context(Result<Json>(fail("disk on fire")), "task t1 does not exist");
    });
    tools_.add("thrower", [](const Json&, ToolContext&) -> Result<Json> {
      throw std::runtime_error("bad json access");
    });
    // A tool added with add_content returns the content list itself, where the others return a
    // value for the router to wrap.
    tools_.add_content("get_file", [](const Json& arguments, ToolContext&) -> Result<Json> {
      if (!arguments.contains("id")) return fail("missing 'id'");
      return Json::array({Json{{"type", "text"}, {"text", "a.txt (1 KB):\n\nhi"}}});
    });
  }

  // The reply to `message` as the transports write it, or "(none)".
  std::string reply(const std::string& message) {
    std::optional<Json> r = router_.handle(Json::parse(message));
    return r ? sorted_json_compact(*r) : "(none)";
  }

  ToolRegistry tools_;
  testing::FixedClock clock_{kNoon};
  // Declared after tools_ and clock_ because its initializer uses both, and members are
  // initialized in order of declaration.
  RpcRouter router_{tools_, nullptr, "/data/files", clock_};
  Json seen_arguments_;
  std::string seen_today_;
  std::filesystem::path seen_files_dir_;
};

// What counts is that `id` is present, not its value: null is answered too, while a message
// without one gets no reply. A batch array is not an object and is ignored. A method that is
// missing or not a string is reported as an empty name.
TEST_F(RpcRouterTest, AnswersOnlyObjectsWithAnId) {
  struct Case {
    const char* message;
    const char* reply;
  } cases[] = {
      {R"({"jsonrpc":"2.0","id":7,"method":"ping"})", R"({"id":7,"jsonrpc":"2.0","result":{}})"},
      {R"({"id":"a","method":"ping"})", R"({"id":"a","jsonrpc":"2.0","result":{}})"},
      {R"({"id":null,"method":"ping"})", R"({"id":null,"jsonrpc":"2.0","result":{}})"},
      {R"({"id":[1,{"b":2,"a":1}],"method":"ping"})",
       R"({"id":[1,{"a":1,"b":2}],"jsonrpc":"2.0","result":{}})"},
      {R"({"method":"ping"})", "(none)"},
      {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", "(none)"},
      {R"([{"id":1,"method":"ping"}])", "(none)"},
      {"42", "(none)"},
      {R"({"id":3,"method":"notifications/initialized"})",
       R"({"error":{"code":-32601,"message":"unknown method notifications/initialized"},"id":3,"jsonrpc":"2.0"})"},
      {R"({"id":3,"method":"PING"})",
       R"({"error":{"code":-32601,"message":"unknown method PING"},"id":3,"jsonrpc":"2.0"})"},
      {R"({"id":3,"method":5})",
       R"({"error":{"code":-32601,"message":"unknown method "},"id":3,"jsonrpc":"2.0"})"},
      {R"({"id":3})",
       R"({"error":{"code":-32601,"message":"unknown method "},"id":3,"jsonrpc":"2.0"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(reply(c.message), c.reply) << c.message;
}

// Any string is echoed, even an empty one. A version that is missing or not a string gets
// 2025-06-18.
TEST_F(RpcRouterTest, InitializeEchoesTheClientsProtocolVersion) {
  const std::string instructions =
      "Brindo is the user's Brindo task manager. Lists: inbox (unprocessed), next (next actions), "
      "waiting (waiting for someone), someday, reminders (habit nudges: pop up at their time, off "
      "Today). Projects are multi-step outcomes; areas are areas of responsibility; contexts are "
      "@places/tools. 'today' is the user's Today list. Dates are YYYY-MM-DD. Every change is one "
      "Undo step in the app; call undo to take back your last change. Projects, areas and "
      "contexts can be named by name or id.";
  auto expected = [&](const std::string& version) {
    // The members stand in byte order here because the reply is compared as sorted text.
    return R"({"id":1,"jsonrpc":"2.0","result":{"capabilities":{"tools":{}},"instructions":")" +
           instructions + R"(","protocolVersion":")" + version +
           R"(","serverInfo":{"name":"brindo","version":"0.2.112"}}})";
  };
  EXPECT_EQ(reply(R"({"id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05"}})"),
            expected("2024-11-05"));
  EXPECT_EQ(reply(R"({"id":1,"method":"initialize","params":{"protocolVersion":""}})"),
            expected(""));
  EXPECT_EQ(reply(R"({"id":1,"method":"initialize"})"), expected("2025-06-18"));
  EXPECT_EQ(reply(R"({"id":1,"method":"initialize","params":{"protocolVersion":20250618}})"),
            expected("2025-06-18"));
}

// A string becomes the text as it is, without JSON quotes. Any other value is written as JSON with
// sorted keys and an indent of two spaces.
TEST_F(RpcRouterTest, ToolValuesBecomeTextContent) {
  EXPECT_EQ(reply(R"({"id":1,"method":"tools/call","params":{"name":"say"}})"),
            R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"Done.","type":"text"}]}})");

  std::optional<Json> r = router_.handle(Json::parse(
      R"({"id":2,"method":"tools/call","params":{"name":"echo","arguments":{"b":1,"a":"x"}}})"));
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["result"]["content"][0]["text"],
            "{\n  \"alpha\": [],\n  \"mid\": {},\n  \"zeta\": 1\n}");
  // Success is shown by leaving isError out, not by setting it to false.
  EXPECT_FALSE((*r)["result"].contains("isError"));
  EXPECT_EQ(sorted_json_compact(seen_arguments_), R"({"a":"x","b":1})");
  // This is the day of kNoon, taken from the fixed clock.
  EXPECT_EQ(seen_today_, "2026-03-04");
  EXPECT_EQ(seen_files_dir_, "/data/files");
}

TEST_F(RpcRouterTest, ArgumentsThatAreNotAnObjectArriveEmpty) {
  for (const char* arguments : {R"([1,2])", R"("text")", "null"}) {
    reply(std::string(R"({"id":1,"method":"tools/call","params":{"name":"echo","arguments":)") +
          arguments + "}}");
    EXPECT_EQ(seen_arguments_, Json::object()) << arguments;
  }
}

// A failing tool is reported inside `result` with isError, not as a JSON-RPC error. Ordinary and
// unknown tools get the prefix "<name> failed: ", with an empty name when it is missing or not a
// string. The failure of a content tool such as get_file comes without a prefix.
TEST_F(RpcRouterTest, ToolFailuresAreResultsWithTheFullChain) {
  struct Case {
    const char* params;
    const char* text;
  } cases[] = {
      {R"({"name":"broken"})", "broken failed: task t1 does not exist: disk on fire"},
      {R"({"name":"thrower"})", "thrower failed: bad json access"},
      {R"({"name":"nope"})", "nope failed: unknown tool 'nope'"},
      {R"({"name":7})", " failed: unknown tool ''"},
      {"null", " failed: unknown tool ''"},
      {R"({"name":"get_file","arguments":{}})", "missing 'id'"},
  };
  for (const Case& c : cases) {
    Json expected = Json{{"id", 1},
                         {"jsonrpc", "2.0"},
                         {"result",
                          {{"content", Json::array({Json{{"text", c.text}, {"type", "text"}}})},
                           {"isError", true}}}};
    EXPECT_EQ(reply(std::string(R"({"id":1,"method":"tools/call","params":)") + c.params + "}"),
              sorted_json_compact(expected))
        << c.params;
  }
  EXPECT_EQ(
      reply(R"({"id":1,"method":"tools/call"})"),
      R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":" failed: unknown tool ''","type":"text"}],"isError":true}})");
}

TEST_F(RpcRouterTest, ContentToolsPassTheirListThrough) {
  EXPECT_EQ(
      reply(
          R"({"id":1,"method":"tools/call","params":{"name":"get_file","arguments":{"id":"f"}}})"),
      R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"a.txt (1 KB):\n\nhi","type":"text"}]}})");
}

TEST_F(RpcRouterTest, ToolCallWithoutIdRunsNothing) {
  EXPECT_EQ(reply(R"({"method":"tools/call","params":{"name":"echo","arguments":{"a":1}}})"),
            "(none)");
  // Still null means that echo never ran: it would have stored at least an empty object.
  EXPECT_TRUE(seen_arguments_.is_null());
}

TEST(LocalDayTextTest, UsesTheLocalTimeZone) {
  setenv("TZ", "America/New_York", 1);
  tzset();
  // New York is five hours behind UTC on this date, so it is still 22:00 on 3 March there.
  EXPECT_EQ(local_day_text(1772593200000), "2026-03-03");  // 2026-03-04 03:00 UTC
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(local_day_text(1772593200000), "2026-03-04");
  // One millisecond before the epoch belongs to the previous day, so the division into days must
  // round down, not toward zero.
  EXPECT_EQ(local_day_text(-1), "1969-12-31");
}

TEST(SortedJsonTest, SortsKeysByBytesAtEveryLevel) {
  Json value = Json::parse(R"({"b":[{"z":1,"Z":2,"é":3,"a":4}],"a":"\u00e9","B":null})");
  EXPECT_EQ(sorted_json_compact(value),
            "{\"B\":null,\"a\":\"\xC3\xA9\",\"b\":[{\"Z\":2,\"a\":4,\"z\":1,\"\xC3\xA9\":3}]}");
  // A byte that is not valid UTF-8 is replaced by U+FFFD, so the output remains valid and nothing
  // is thrown.
  EXPECT_EQ(sorted_json_compact(Json("a\xFF")), "\"a\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace brindo
