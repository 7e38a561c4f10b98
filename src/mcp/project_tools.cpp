// The tools around tasks: listing, creating and changing projects, areas and contexts, and
// undo of the server's own changes. Projects and areas are named by name or id.

#include <optional>
#include <string>
#include <vector>

#include "core/model/containers.h"
#include "core/model/sidebar.h"
#include "core/model/update_project.h"
#include "core/store/undo.h"
#include "mcp/name_resolution.h"
#include "mcp/tool_args.h"
#include "mcp/tool_json.h"
#include "mcp/tools.h"

namespace brindo {
namespace {

// Loads the areas once beside the projects, because project_json takes the whole area list for
// every project it writes.
Result<Json> list_projects_tool(const Json& arguments, ToolContext& context) {
  Store* store = BRINDO_TRY(tool_store(context));
  // Without a usable `include_done`, the done projects stay out of the list.
  bool include_done = bool_arg(arguments, "include_done").value_or(false);
  std::vector<ProjectRow> projects = BRINDO_TRY(project_rows(*store, include_done));
  std::vector<ProjectRow> areas = BRINDO_TRY(area_rows(*store));
  Json out = Json::array();
  for (const ProjectRow& project : projects) out.push_back(project_json(project, areas));
  return out;
}

Result<Json> list_areas_tool(const Json&, ToolContext& context) {
  Store* store = BRINDO_TRY(tool_store(context));
  Json out = Json::array();
  for (const ProjectRow& area : BRINDO_TRY(area_rows(*store))) out.push_back(area_json(area));
  return out;
}

// The rows are read for `context.today`, the local date the router worked out when this call
// began.
Result<Json> list_contexts_tool(const Json&, ToolContext& context) {
  Store* store = BRINDO_TRY(tool_store(context));
  Json out = Json::array();
  for (const ProjectRow& row : BRINDO_TRY(context_rows(*store, context.today))) {
    out.push_back(context_json(row));
  }
  return out;
}

// Resolves the area before creating anything, so an unknown area name fails without leaving a new
// project behind.
Result<Json> create_project_tool(const Json& arguments, ToolContext& context) {
  Store* store = BRINDO_TRY(tool_store(context));
  std::optional<std::string> area_id;
  if (auto area = optional_str_arg(arguments, "area")) {
    area_id = BRINDO_TRY(resolve_by_name_or_id(*store, context.today, "area", *area));
  }
  std::string title = BRINDO_TRY(required_str_arg(arguments, "title"));
  // A view into `area_id`, which must therefore outlive the create_project call; with no area it
  // stays empty.
  std::optional<std::string_view> area_view;
  if (area_id) area_view = *area_id;
  std::string id = BRINDO_TRY(create_project(*store, title, area_view));
  // create_project is given no notes, so they go in through an update that needs the new id.
  if (auto notes = optional_str_arg(arguments, "notes")) {
    BRINDO_TRY(update_project(*store, id, FieldChanges{{"notes", *notes}}));
  }
  return Json{{"project_id", id}};
}

// Gathers the given fields into one FieldChanges, so a single update_project call carries them all
// and fields that were not given are absent from it.
Result<Json> update_project_tool(const Json& arguments, ToolContext& context) {
  Store* store = BRINDO_TRY(tool_store(context));
  std::string project = BRINDO_TRY(required_str_arg(arguments, "project"));
  // The project is looked up first, so an unknown one is reported before any problem with the new
  // values.
  std::string id = BRINDO_TRY(resolve_by_name_or_id(*store, context.today, "project", project));

  FieldChanges changes;
  if (auto title = optional_str_arg(arguments, "title")) changes["title"] = *title;
  // Only the JSON type is tested here, so an empty string passes this check as a change, while
  // null or a number adds none.
  if (const Json* notes = find_arg(arguments, "notes"); notes != nullptr && notes->is_string()) {
    changes["notes"] = *notes;
  }
  if (auto status = optional_str_arg(arguments, "status")) changes["status"] = *status;
  if (auto area = optional_str_arg(arguments, "area")) {
    // Stores the resolved id under `area_id`, not the typed name; a failed lookup returns before
    // anything is written.
    changes["area_id"] = BRINDO_TRY(resolve_by_name_or_id(*store, context.today, "area", *area));
  }
  // Reached with no entries when, for example, only `project` was sent or `notes` was not a
  // string.
  if (changes.empty()) return fail("nothing to change", ErrorKind::kRefusedInput);
  BRINDO_TRY(update_project(*store, id, changes));
  return Json("OK.");
}

Result<Json> create_context_tool(const Json& arguments, ToolContext& context) {
  Store* store = BRINDO_TRY(tool_store(context));
  std::string name = BRINDO_TRY(required_str_arg(arguments, "name"));
  return Json{{"context_id", BRINDO_TRY(create_context(*store, name))}};
}

Result<Json> create_area_tool(const Json& arguments, ToolContext& context) {
  Store* store = BRINDO_TRY(tool_store(context));
  std::string name = BRINDO_TRY(required_str_arg(arguments, "name"));
  return Json{{"area_id", BRINDO_TRY(create_area(*store, name))}};
}

// An empty label from undo_last means there was no step to take back. That is a normal answer to
// the client, not a tool failure; otherwise the label tells which change was undone.
Result<Json> undo_tool(const Json&, ToolContext& context) {
  Store* store = BRINDO_TRY(tool_store(context));
  std::optional<std::string> label = BRINDO_TRY(undo_last(*store));
  if (!label) return Json("Nothing to undo.");
  return Json("Undid: " + *label);
}

}  // namespace

// These names are what clients send in "tools/call" and what the router looks up, so renaming one
// here breaks calls that use the old name.
void register_project_tools(ToolRegistry& tools) {
  tools.add("list_projects", list_projects_tool);
  tools.add("list_areas", list_areas_tool);
  tools.add("list_contexts", list_contexts_tool);
  tools.add("create_project", create_project_tool);
  tools.add("update_project", update_project_tool);
  tools.add("create_context", create_context_tool);
  tools.add("create_area", create_area_tool);
  tools.add("undo", undo_tool);
}

}  // namespace brindo
