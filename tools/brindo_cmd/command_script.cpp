/*
 * Runs one command, given as a line of JSON, through the bridge and turns the outcome into an
 * object with either "ok" or "err". Malformed lines get an "err" reply and never reach the bridge.
 */
#include "brindo_cmd/command_script.h"

#include <cstdint>
#include <future>
#include <memory>
#include <vector>

namespace brindo {
namespace {

Json reply_object(const Result<Json>& result) {
  Json out = Json::object();
  // Tested before the general case, which would otherwise take binary values too.
  if (result && result->is_binary()) {
    // A raw answer (a file's bytes) as the list of its bytes.
    const auto& bytes = result->get_binary();
    out["ok"] =
        Json::object({{"bytes", Json(std::vector<std::uint8_t>(bytes.begin(), bytes.end()))}});
  } else if (result) {
    out["ok"] = *result;
  } else {
    out["err"] = result.error().message();
  }
  return out;
}

}  // namespace

Json run_script_line(const CommandBridge& bridge, std::string_view line) {
  auto parsed = parse_json(line, JsonByteLists::kBinary);
  if (!parsed) return reply_object(fail("not JSON: " + parsed.error().message()));
  Json& call = *parsed;
  if (!call.is_object() || !call.contains("cmd") || !call["cmd"].is_string())
    return reply_object(fail("a line is an object with the command name under \"cmd\""));
  const std::string name = call["cmd"].get<std::string>();
  Json args = call.contains("args") ? std::move(call["args"]) : Json::object();

  // A promise cannot be copied, so the callback shares ownership of it.
  auto answer = std::make_shared<std::promise<Result<Json>>>();
  std::future<Result<Json>> reply = answer->get_future();
  bridge({name, std::move(args), [answer](Result<Json> r) { answer->set_value(std::move(r)); }});
  // Waits without a time limit, so the bridge must call back exactly once; a second set_value
  // would throw.
  return reply_object(reply.get());
}

void add_page_events(Json& reply, const std::vector<std::pair<std::string, Json>>& events) {
  // Without events the reply has no "events" key at all; otherwise it holds [name, payload] pairs
  // in the order given.
  if (events.empty()) return;
  Json list = Json::array();
  for (const auto& [name, payload] : events) list.push_back(Json::array({name, payload}));
  reply["events"] = std::move(list);
}

}  // namespace brindo
