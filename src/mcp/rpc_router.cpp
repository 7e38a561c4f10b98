/*
 * Answers one parsed JSON-RPC message at a time. handle picks the reply by method name;
 * "tools/call" goes on to call_tool, which builds a context for that call, finds the handler in
 * the borrowed registry and wraps its result as content. A tool's error value or caught exception
 * becomes a result flagged `isError`, while unknown methods and unreadable text use error_reply.
 * The local date is worked out for each tool call, so a server left running past midnight moves on
 * to the new day.
 */
#include "mcp/rpc_router.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <string>
#include <utility>

#include "mcp/sorted_json.h"
#include "mcp/tool_catalogue.h"

namespace brindo {
namespace {

constexpr int kMethodNotFound = -32601;
constexpr int kParseError = -32700;

constexpr std::string_view kInstructions =
    "Brindo is the user's Brindo task manager. Lists: inbox (unprocessed), next (next actions), "
    "waiting (waiting for someone), someday, reminders (habit nudges: pop up at their time, off "
    "Today). Projects are multi-step outcomes; areas are areas of responsibility; contexts are "
    "@places/tools. 'today' is the user's Today list. Dates are YYYY-MM-DD. Every change is one "
    "Undo step in the app; call undo to take back your last change. Projects, areas and contexts "
    "can be named by name or id.";

Json success_reply(const Json& id, Json result) {
  return Json{{"id", id}, {"jsonrpc", "2.0"}, {"result", std::move(result)}};
}

Json error_reply(const Json& id, int code, std::string_view message) {
  return Json{{"error", {{"code", code}, {"message", message}}}, {"id", id}, {"jsonrpc", "2.0"}};
}

// Echoes the protocol version the client asked for when it is a string, and otherwise offers
// kMcpProtocolVersion.
Json initialize_result(const Json& params) {
  std::string version(kMcpProtocolVersion);
  if (params.is_object()) {
    auto it = params.find("protocolVersion");
    if (it != params.end() && it->is_string()) version = it->get<std::string>();
  }
  return Json{{"capabilities", {{"tools", Json::object()}}},
              {"instructions", kInstructions},
              {"protocolVersion", version},
              {"serverInfo", {{"name", kMcpServerName}, {"version", kMcpServerVersion}}}};
}

Json text_content(std::string text) {
  return Json::array({Json{{"text", std::move(text)}, {"type", "text"}}});
}

Json failed_tool(const Error& error) {
  return Json{{"content", text_content(error.full())}, {"isError", true}};
}

// Runs the handler, turning an escaped exception into an error value so the server goes on.
Result<Json> run_handler(const ToolEntry& tool, const Json& arguments, ToolContext& context) {
  try {
    return tool.handler(arguments, context);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

}  // namespace

RpcRouter::RpcRouter(const ToolRegistry& tools, Store* store, std::filesystem::path files_dir,
                     const WallClock& clock)
    : tools_(tools), store_(store), files_dir_(std::move(files_dir)), clock_(clock) {}

std::optional<Json> RpcRouter::handle(const Json& message) {
  if (!message.is_object()) return std::nullopt;
  auto id_it = message.find("id");
  // The presence of `id` decides, not its value: `"id": null` is still answered. A "tools/call"
  // without an `id` ends here, so its tool does not run.
  if (id_it == message.end()) return std::nullopt;
  const Json& id = *id_it;

  std::string method;
  // A missing or non-string method leaves the name empty, which matches no branch below and gets
  // the -32601 reply.
  if (auto it = message.find("method"); it != message.end() && it->is_string()) {
    method = it->get<std::string>();
  }
  // Absent params read as null, which initialize_result and call_tool both take as nothing given.
  // Being static, the value can be bound by reference like the message's own params, with no copy.
  static const Json kNoParams;
  auto params_it = message.find("params");
  const Json& params = params_it == message.end() ? kNoParams : *params_it;

  if (method == "ping") return success_reply(id, Json::object());
  if (method == "initialize") return success_reply(id, initialize_result(params));
  if (method == "tools/list") return success_reply(id, Json{{"tools", tool_list()}});
  if (method == "tools/call") return success_reply(id, call_tool(params));
  return error_reply(id, kMethodNotFound, "unknown method " + method);
}

Json RpcRouter::call_tool(const Json& params) {
  ToolContext context{store_, files_dir_, local_day_text(clock_.now_ms()), &clock_};

  std::string name;
  // Starts as an empty object and is replaced only by another object, so a handler can count on
  // getting one even when the client sends none, null or an array.
  Json arguments = Json::object();
  if (params.is_object()) {
    if (auto it = params.find("name"); it != params.end() && it->is_string()) {
      name = it->get<std::string>();
    }
    if (auto it = params.find("arguments"); it != params.end() && it->is_object()) {
      arguments = *it;
    }
  }

  const ToolEntry* tool = tools_.find(name);
  if (tool == nullptr) {
    return failed_tool(Error::wrap(name + " failed", Error("unknown tool '" + name + "'")));
  }
  Result<Json> outcome = run_handler(*tool, arguments, context);
  // A Content tool returns the finished content value itself, and its errors go out as they are.
  // Errors of other tools are wrapped, so their text also says which tool failed.
  if (tool->output == ToolOutput::Content) {
    if (!outcome) return failed_tool(outcome.error());
    return Json{{"content", std::move(*outcome)}};
  }
  if (!outcome) return failed_tool(Error::wrap(name + " failed", std::move(outcome).error()));
  // A string result goes out as plain text, so Json("OK.") reaches the client without quotes;
  // other values are printed as indented JSON.
  std::string text =
      outcome->is_string() ? outcome->get<std::string>() : sorted_json_pretty(*outcome);
  return Json{{"content", text_content(std::move(text))}};
}

Json parse_error_reply(std::string_view message) {
  return error_reply(nullptr, kParseError, message);
}

std::string local_day_text(std::int64_t ms) {
  // Division cuts toward zero, so times before the epoch need one second less to round down: -1500
  // ms gives -1 - 1 = -2, while -2000 ms has no remainder and stays -2.
  std::time_t seconds = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
  std::tm local{};
  localtime_r(&seconds, &local);
  // Room for the widest output: three ints of up to 11 characters, two dashes and the terminator
  // take 36 bytes.
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  return text;
}

}  // namespace brindo
