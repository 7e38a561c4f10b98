// The task tools: overview, list_tasks, get_task, add_task, update_task, complete_task,
// reopen_task and delete_task (move_task lives beside them in move_task_tool.cpp).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/capture.h"
#include "core/model/complete.h"
#include "core/model/counts.h"
#include "core/model/delete_item.h"
#include "core/model/task_detail.h"
#include "core/model/task_list.h"
#include "core/model/update_task.h"
#include "core/model/view_page.h"
#include "core/model/views.h"
#include "core/store/entity.h"
#include "core/store/txn.h"
#include "mcp/name_resolution.h"
#include "mcp/tool_args.h"
#include "mcp/tool_fields.h"
#include "mcp/tool_json.h"
#include "mcp/tools.h"

namespace brindo {
namespace {

// Answers the tool calls that read and change tasks, turning JSON arguments into model calls and
// the results back into JSON. Handlers take the store first, then read the arguments and resolve
// names to ids, so a refused argument ends the call before its write. Adding and updating share
// one path: the arguments become a column map, the repeat rule is merged into it, the write runs,
// and the task is read back for the answer. Completing, reopening and deleting come from one
// template.
constexpr std::int64_t kDefaultLimit = 200;

Result<Json> overview_tool(const Json&, ToolContext& context) {
  Store* store = BRINDO_TRY(tool_store(context));
  return counts_json(BRINDO_TRY(view_counts(*store, context.today)));
}

// Nine words need nothing more; project, area and context also need `name`, which the store
// resolves; search takes `query`, or `name` when there is no query. For a plain word such as
// "inbox" both extras are ignored. The match is exact, so "Inbox" is an unknown view.
Result<View> view_from_words(Store& store, std::string_view today, const std::string& word,
                             const std::optional<std::string>& name,
                             const std::optional<std::string>& query) {
  static constexpr std::pair<std::string_view, ViewKind> kPlain[] = {
      {"inbox", ViewKind::Inbox},         {"today", ViewKind::Today},
      {"next", ViewKind::Next},           {"waiting", ViewKind::Waiting},
      {"scheduled", ViewKind::Scheduled}, {"someday", ViewKind::Someday},
      {"reminders", ViewKind::Reminders}, {"starred", ViewKind::Starred},
      {"logbook", ViewKind::Logbook},
  };
  for (const auto& [text, kind] : kPlain) {
    if (word == text) return View::of(kind);
  }
  if (word == "project") {
    return View::project(BRINDO_TRY(resolve_name_argument(store, today, name, "project")));
  }
  if (word == "area") {
    return View::area(BRINDO_TRY(resolve_name_argument(store, today, name, "area")));
  }
  if (word == "context") {
    return View::context(BRINDO_TRY(resolve_name_argument(store, today, name, "context")));
  }
  if (word == "search") {
    if (query) return View::search(*query);
    if (name) return View::search(*name);
    return fail("give a 'query'", ErrorKind::kRefusedInput);
  }
  return fail("unknown view '" + word + "'", ErrorKind::kRefusedInput);
}

// Gives 200 when the argument is absent, negative or not an integer (50.0 is a float to the JSON
// library). 0 passes through as 0.
std::int64_t limit_arg(const Json& arguments) {
  const Json* value = find_arg(arguments, "limit");
  if (value == nullptr || !value->is_number_integer()) return kDefaultLimit;
  // An unsigned value can lie beyond the signed range, where a plain conversion would wrap:
  // 9223372036854775808 is cut to INT64_MAX, one less.
  if (value->is_number_unsigned()) {
    auto limit = value->get<std::uint64_t>();
    return limit > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX
                                                         : static_cast<std::int64_t>(limit);
  }
  std::int64_t limit = value->get<std::int64_t>();
  return limit < 0 ? kDefaultLimit : limit;
}

Result<Json> list_tasks_tool(const Json& arguments, ToolContext& context) {
  Store* store = BRINDO_TRY(tool_store(context));
  std::optional<std::string> name = optional_str_arg(arguments, "name");
  // A call without a usable `view` lists next, even though the catalogue marks the argument as
  // required.
  std::string word = optional_str_arg(arguments, "view").value_or("next");
  std::optional<std::string> query = optional_str_arg(arguments, "query");
  View chosen = BRINDO_TRY(view_from_words(*store, context.today, word, name, query));
  // Only the rows returned are built; the count comes from the same read.
  const ViewPage page = BRINDO_TRY(view_page(*store, chosen, context.today, limit_arg(arguments)));
  Json tasks = Json::array();
  for (const TaskRow& row : page.rows) tasks.push_back(task_summary_json(row));
  return Json{{"count", page.count}, {"tasks", std::move(tasks)}};
}

Result<Json> get_task_tool(const Json& arguments, ToolContext& context) {
  Store* store = BRINDO_TRY(tool_store(context));
  std::string id = BRINDO_TRY(required_str_arg(arguments, "id"));
  TaskDetail detail = BRINDO_TRY(task_detail(*store, id));
  Json out = task_summary_json(detail.row);
  out["notes"] = detail.notes;
  out["created_at"] = detail.created_at;
  if (detail.reminder_at) out["reminder"] = *detail.reminder_at;
  if (detail.recurrence) out["recurrence"] = recurrence_to_json_value(*detail.recurrence);
  Json steps = Json::array();
  for (const StepInfo& step : detail.steps) steps.push_back(step_json(step));
  out["steps"] = std::move(steps);
  // `files` appears only when something is attached, while `steps` is sent even as an empty array.
  if (!detail.attachments.empty()) {
    Json files = Json::array();
    for (const AttachmentInfo& file : detail.attachments) files.push_back(file_json(file));
    out["files"] = std::move(files);
  }
  return out;
}

Result<Json> add_task_tool(const Json& arguments, ToolContext& context) {
  Store* store = BRINDO_TRY(tool_store(context));
  std::string title = BRINDO_TRY(required_str_arg(arguments, "title"));
  Placement placement;
  placement.list = optional_str_arg(arguments, "list");
  // The word is only checked here; the placement keeps it as text. Without one, create_task gets a
  // placement with no list.
  if (placement.list) {
    if (!parse_task_list(*placement.list))
      return fail("list must be inbox, next, waiting, someday or reminders",
                  ErrorKind::kRefusedInput);
  }
  if (auto project = optional_str_arg(arguments, "project")) {
    placement.project_id =
        BRINDO_TRY(resolve_by_name_or_id(*store, context.today, "project", *project));
  }
  if (auto area = optional_str_arg(arguments, "area")) {
    placement.area_id = BRINDO_TRY(resolve_by_name_or_id(*store, context.today, "area", *area));
  }
  if (auto context_name = optional_str_arg(arguments, "context")) {
    placement.context_id =
        BRINDO_TRY(resolve_by_name_or_id(*store, context.today, "context", *context_name));
  }
  if (bool_arg(arguments, "today").value_or(false)) placement.my_day = context.today;

  // A second pass over the same arguments, for the columns the placement does not hold. It is
  // stricter than the reads above: a project given as 5 counted as absent there, but here ends the
  // call with "'project' needs text".
  ToolTaskFields fields = BRINDO_TRY(task_changes_from_args(*store, context.today, arguments));
  // These four are already covered by `title` and `placement`; left in the map, they would reach
  // create_task a second time.
  for (const char* carried : {"title", "project_id", "area_id", "my_day"}) fields.erase(carried);

  auto due = fields.find("due");
  // A new task has no stored due date, so the rule counts from the `due` in this call, or else
  // from today.
  std::optional<RepeatChange> repeat = BRINDO_TRY(parse_repeat_words(
      arguments, due == fields.end() ? nullptr : &due->second, std::nullopt, context.today));
  if (repeat) {
    fields["recurrence"] = recurrence_value(*repeat);
    // Set only when the rule counts from today: "weekly on mon" without a due date, asked on
    // Wednesday 2025-01-01, makes the task due 2025-01-06.
    if (repeat->due) fields["due"] = *repeat->due;
  }

  std::string id = BRINDO_TRY(create_task(*store, placement, title, fields));
  return task_summary_under(*store, id, "added");
}

Result<Json> update_task_tool(const Json& arguments, ToolContext& context) {
  Store* store = BRINDO_TRY(tool_store(context));
  std::string id = BRINDO_TRY(required_str_arg(arguments, "id"));
  ToolTaskFields fields = BRINDO_TRY(task_changes_from_args(*store, context.today, arguments));

  // Lets a rule given without `due` count from the date the task already has: with 2025-03-14
  // stored, "monthly" is read against that day and `due` stays out of the change.
  Json stored = BRINDO_TRY(get_field(*store, EntityKind::Task, id, "due"));
  std::optional<std::string> stored_due;
  if (stored.is_string()) stored_due = stored.get<std::string>();
  auto due = fields.find("due");
  std::optional<RepeatChange> repeat = BRINDO_TRY(parse_repeat_words(
      arguments, due == fields.end() ? nullptr : &due->second, stored_due, context.today));
  if (repeat) {
    fields["recurrence"] = recurrence_value(*repeat);
    if (repeat->due) fields["due"] = *repeat->due;
  }
  // Tested after the repeat is merged, because a repeat alone is a change. A call with just an id,
  // or with an id and a blank title, ends here.
  if (fields.empty()) return fail("nothing to change", ErrorKind::kRefusedInput);

  BRINDO_TRY(update_task(*store, id, fields));
  return task_summary_under(*store, id, "updated");
}

// complete_task, reopen_task and delete_task: the operation, then a fixed text.
template <Status (*Operation)(Store&, std::string_view)>
ToolHandler fixed_answer(const char* answer) {
  // The operation is a template argument, so the handler captures just the `answer` pointer. The
  // text is not copied at this point and must outlive the handler, as the string literals passed
  // below do.
  return [answer](const Json& arguments, ToolContext& context) -> Result<Json> {
    Store* store = BRINDO_TRY(tool_store(context));
    std::string id = BRINDO_TRY(required_str_arg(arguments, "id"));
    BRINDO_TRY(Operation(*store, id));
    return Json(answer);
  };
}

}  // namespace

// Reads the task again after the write, so the answer shows what is stored, not what was asked
// for. `key` says what happened, as in {"added": {...}}.
Result<Json> task_summary_under(Store& store, const std::string& id, const char* key) {
  TaskDetail detail = BRINDO_TRY(task_detail(store, id));
  return Json{{key, task_summary_json(detail.row)}};
}

// These names must equal the ones in tool_list, from which a client learns what it can call.
void register_task_tools(ToolRegistry& tools) {
  tools.add("overview", overview_tool);
  tools.add("list_tasks", list_tasks_tool);
  tools.add("get_task", get_task_tool);
  tools.add("add_task", add_task_tool);
  tools.add("update_task", update_task_tool);
  tools.add("complete_task", fixed_answer<complete>("Done."));
  tools.add("reopen_task", fixed_answer<reopen>("Reopened."));
  tools.add("delete_task", fixed_answer<delete_task>("Deleted (the user can Undo it in the app)."));
  register_move_task_tool(tools);
}

}  // namespace brindo
