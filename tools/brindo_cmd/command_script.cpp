#include "brindo_cmd/command_script.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace brindo {
namespace {

std::string reply_line(const Result<Json>& result) {
  Json out = Json::object();
  if (result && result->is_binary()) {
    // A raw answer (a file's bytes) as the list of its bytes.
    const auto& bytes = result->get_binary();
    out["ok"] = Json::object({{"bytes", Json(std::vector<std::uint8_t>(bytes.begin(), bytes.end()))}});
  } else if (result) {
    out["ok"] = *result;
  } else {
    out["err"] = result.error().message();
  }
  return json_compact(out);
}

}  // namespace

std::string run_script_line(const CommandRouter& router, CommandServices& services,
                            std::string_view line) {
  auto parsed = parse_json(line);
  if (!parsed) return reply_line(fail("not JSON: " + parsed.error().message()));
  const Json& call = *parsed;
  if (!call.is_object() || !call.contains("cmd") || !call["cmd"].is_string())
    return reply_line(fail("a line is an object with the command name under \"cmd\""));
  const std::string name = call["cmd"].get<std::string>();
  Json args = call.contains("args") ? call["args"] : Json::object();

  std::optional<Result<Json>> answer;
  const bool handled = router.invoke(
      services, {name, std::move(args), [&](Result<Json> r) { answer = std::move(r); }},
      [](std::function<void()> work) { work(); });
  if (!handled) return reply_line(fail(command_not_found_text(name)));
  return reply_line(*answer);
}

}  // namespace brindo
