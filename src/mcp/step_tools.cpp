// The checklist tools: add_step, complete_step, update_step and move_step. Steps are named by
// the ids get_task lists; the writes go through the task model's step operations.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/base/text.h"
#include "core/model/steps.h"
#include "core/model/task_detail.h"
#include "mcp/tool_args.h"
#include "mcp/tool_json.h"
#include "mcp/tools.h"

namespace brindo {
namespace {

// A text holding a decimal 64-bit integer (optional sign, digits only), trimmed first.
std::optional<std::int64_t> integer_from_text(std::string_view text) {
  text = trim_white_space(text);
  // from_chars takes a leading "-" but not a "+", so one "+" is removed by hand. The second check
  // refuses "++5" and "+-5"; the latter would otherwise be read as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "3rd" stops at "r" and is refused, as is a number too large
  // for 64 bits.
  if (err != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A number cut toward zero; beyond the range, the nearest end.
std::int64_t integer_from_number(double number) {
  constexpr double kLow = -9223372036854775808.0;
  // This is 2^63, one above the largest 64-bit value, which a double cannot hold exactly. The test
  // against it must be >=, because casting 2^63 itself would be undefined behaviour.
  constexpr double kHigh = 9223372036854775808.0;
  if (std::isnan(number)) return 0;
  if (number <= kLow) return std::numeric_limits<std::int64_t>::min();
  if (number >= kHigh) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(std::trunc(number));
}

// Accepts the position as an integer, a fraction or text: 3, 3.9 and " 3 " all give 3. Any other
// type, or text that is not an integer, is reported like a missing argument. The value is not
// checked against the list here; move_step_tool does that.
Result<std::int64_t> position_arg(const Json& arguments) {
  const Json* value = find_arg(arguments, "position");
  std::optional<std::int64_t> position;
  if (value != nullptr) {
    if (value->is_string()) {
      position = integer_from_text(value->get_ref<const std::string&>());
    } else if (value->is_number_integer()) {
      // An unsigned value can exceed the signed range, so it goes through the clamping conversion.
      // A double is exact up to 2^53, far beyond the length of a checklist.
      position = value->is_number_unsigned()
                     ? integer_from_number(static_cast<double>(value->get<std::uint64_t>()))
                     : value->get<std::int64_t>();
    } else if (value->is_number_float()) {
      position = integer_from_number(value->get<double>());
    }
  }
  if (!position) return fail("missing 'position' (1 = first)", ErrorKind::kRefusedInput);
  return *position;
}

Result<Json> add_step_tool(const Json& arguments, ToolContext& context) {
  Store* store = BRINDO_TRY(tool_store(context));
  std::string task_id = BRINDO_TRY(required_str_arg(arguments, "task_id"));
  std::string title = BRINDO_TRY(required_str_arg(arguments, "title"));
  std::string step_id = BRINDO_TRY(add_step(*store, task_id, title));
  return Json{{"step_id", step_id}};
}

Result<Json> complete_step_tool(const Json& arguments, ToolContext& context) {
  Store* store = BRINDO_TRY(tool_store(context));
  std::string step_id = BRINDO_TRY(required_str_arg(arguments, "step_id"));
  // Without `done` the step is completed; an explicit false marks it as not done.
  bool done = bool_arg(arguments, "done").value_or(true);
  // The empty title means only the done mark is passed as a change.
  BRINDO_TRY(update_step(*store, step_id, std::nullopt, done));
  return Json("OK.");
}

Result<Json> update_step_tool(const Json& arguments, ToolContext& context) {
  Store* store = BRINDO_TRY(tool_store(context));
  std::string step_id = BRINDO_TRY(required_str_arg(arguments, "step_id"));
  std::optional<std::string> title = optional_str_arg(arguments, "title");
  std::optional<bool> done = bool_arg(arguments, "done");
  // Tests whether the values were given, not what they are, so `done` false counts as a change.
  if (!title && !done) return fail("nothing to change", ErrorKind::kRefusedInput);
  // A view into `title`, which has to stay alive until update_step returns.
  std::optional<std::string_view> title_view;
  if (title) title_view = *title;
  BRINDO_TRY(update_step(*store, step_id, title_view, done));
  return Json("OK.");
}

// Moves a step by building the task's complete new order and handing it to reorder_steps. The
// client sends only the step id, so the task is looked up from it first.
Result<Json> move_step_tool(const Json& arguments, ToolContext& context) {
  Store* store = BRINDO_TRY(tool_store(context));
  std::string step_id = BRINDO_TRY(required_str_arg(arguments, "step_id"));
  std::int64_t position = BRINDO_TRY(position_arg(arguments));
  Result<std::string> task_id = step_task_id(store->conn, step_id);
  if (!task_id) return fail("no step with id '" + step_id + "'", ErrorKind::kNotFound);

  TaskDetail detail = BRINDO_TRY(task_detail(*store, *task_id));
  std::vector<std::string> order;
  for (const StepInfo& step : detail.steps) {
    // Leaving the moved step out makes the position count in the final list. With A, B, C and A
    // sent to 2, the rest is B, C, the index is 1 and the result is B, A, C.
    if (step.id != step_id) order.push_back(step.id);
  }
  // Positions start at 1, and anything below 2 means first; testing before the cast keeps a
  // negative from turning into a huge index. The next line cuts a position past the end, so 99
  // among three steps gives index 2, the last place.
  std::size_t index = position < 2 ? 0 : static_cast<std::size_t>(position - 1);
  index = std::min(index, order.size());
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(index), step_id);
  BRINDO_TRY(reorder_steps(*store, *task_id, order));

  // Read again after the write, so the reply lists the steps in the order the store now gives.
  TaskDetail after = BRINDO_TRY(task_detail(*store, *task_id));
  Json steps = Json::array();
  for (const StepInfo& step : after.steps) steps.push_back(step_json(step));
  return Json{{"steps", std::move(steps)}};
}

}  // namespace

// The router finds each handler by the name given here, so these must stay the names clients call.
void register_step_tools(ToolRegistry& tools) {
  tools.add("add_step", add_step_tool);
  tools.add("complete_step", complete_step_tool);
  tools.add("update_step", update_step_tool);
  tools.add("move_step", move_step_tool);
}

}  // namespace brindo
