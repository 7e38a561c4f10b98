/*
 * Builds the list of tools a client is shown, as plain JSON put together from small schema
 * helpers. The leaf helpers describe one property, object_schema wraps properties into an argument
 * schema, and tool() adds the name and description. The task fields are built once and shared by
 * add_task and update_task through task_schema, so both offer the same fields. Nothing here checks
 * a call: the handlers read the arguments themselves, and a change to a schema needs the matching
 * change there.
 */
#include "mcp/tool_catalogue.h"

#include <utility>

namespace brindo {
namespace {

Json typed(const char* type) { return Json{{"type", type}}; }

Json described(const char* type, const char* description) {
  return Json{{"type", type}, {"description", description}};
}

// `values` must be a JSON array, as it becomes the `enum` list unchanged.
Json one_of(const Json& values) { return Json{{"type", "string"}, {"enum", values}}; }

Json one_of(const Json& values, const char* description) {
  return Json{{"type", "string"}, {"enum", values}, {"description", description}};
}

// "inputSchema" is the key the Model Context Protocol prescribes, hence its camel case among names
// that use underscores.
Json tool(const char* name, const char* description, Json input_schema) {
  return Json{
      {"name", name}, {"description", description}, {"inputSchema", std::move(input_schema)}};
}

// Gives {"type": "object", "properties": {}, "required": []}. Json::object() is needed because a
// default Json is null, which is no valid `properties`.
Json no_arguments() { return object_schema(Json::object(), {}); }

// The keys are the argument names that the handlers look up: task_changes_from_args reads all but
// `repeat`, which parse_repeat_words reads. A key added only here would be offered to clients and
// then silently ignored.
Json task_fields() {
  Json fields = Json::object();
  fields["title"] = typed("string");
  fields["notes"] = typed("string");
  // "Empty clears" is a promise kept by put_clearable, which turns blank text into null. The same
  // holds for start, reminder and waiting_for.
  fields["due"] = described("string", "Due date YYYY-MM-DD; empty string clears");
  fields["start"] =
      described("string", "Start (tickler) date YYYY-MM-DD: hidden until then; empty clears");
  fields["reminder"] = described("string", "Reminder in local time YYYY-MM-DDTHH:MM; empty clears");
  fields["waiting_for"] = described("string", "Who it waits on; empty clears");
  fields["starred"] = typed("boolean");
  fields["urgent"] = described(
      "boolean",
      "Must be done on its day (a bill like rent): red on and after its due date, first on Today");
  // Stored the other way round, in the `later` column: true becomes 0 and false becomes 1.
  fields["next_action"] = described(
      "boolean",
      "In a project: true = a next action (shows in Next Actions), false = later. A project shows "
      "only its first task in Next Actions unless more are marked; marking the shown one false "
      "brings up the project's next task.");
  fields["today"] = described("boolean", "On the Today list");
  // Says nothing about clearing, because a blank project or area is ignored and not treated as
  // "none".
  fields["project"] = described("string", "Project name or id");
  fields["area"] = described("string", "Area name or id");
  // The description has to agree with parse_repeat_words, which falls back to today when it finds
  // no due date and takes blank text as the order to stop.
  fields["repeat"] = described(
      "string",
      "Repeat rule in words: daily, every 3 days, weekdays, weekly on mon and thu, every 2 weeks, "
      "every monday, monthly, monthly on the 15th, monthly on the last friday, quarterly, yearly. "
      "It repeats from the due date (today if none; the day of month/year comes from it). Empty "
      "string stops repeating.");
  return fields;
}

}  // namespace

Json object_schema(Json properties, const std::vector<std::string>& required) {
  // Starts as an array so that a tool without required arguments sends [] and not null.
  Json names = Json::array();
  for (const std::string& name : required) names.push_back(name);
  return Json{
      {"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(names)}};
}

Json task_schema(const Json& fields, const Json& extra, const std::string& required) {
  Json properties = fields;
  // Assigning through [] adds a new name or replaces the task field of that name. `properties` is
  // a copy, so the shared `fields` stay as they were for the next tool.
  for (const auto& [name, schema] : extra.items()) properties[name] = schema;
  return object_schema(std::move(properties), {required});
}

Json tool_list() {
  const Json task_id = described("string", "Task id (from list_tasks)");
  const Json fields = task_fields();
  // The same 13 words that view_from_words accepts; a word missing there would be refused as an
  // unknown view. Plain strings in braces make a JSON array, whereas a list of pairs that each
  // start with a string would make an object.
  const Json views = {"inbox",   "today",     "next",    "waiting", "scheduled",
                      "someday", "reminders", "starred", "logbook", "project",
                      "area",    "context",   "search"};
  // The five list names of add_task, then four targets that are not lists. Of these, project, area
  // and context need `name`.
  const Json targets = {"inbox", "next",    "waiting", "someday", "reminders",
                        "today", "project", "area",    "context"};

  Json tools = Json::array();
  tools.push_back(tool("overview",
                       "How many tasks are in each list (inbox, today, next, waiting, scheduled, "
                       "someday, reminders, "
                       "starred).",
                       no_arguments()));
  // `name` and `query` are needed only by some views, which the `required` list cannot express, so
  // the description says it and the handler enforces it. `limit` is optional too; the handler uses
  // 200 without it.
  tools.push_back(tool(
      "list_tasks",
      "List tasks in a view. Views: inbox, today, next, waiting, scheduled (dated tasks not shown "
      "yet), someday, reminders (habit nudges that only pop up at their time), starred, logbook "
      "(done), project/area/context (give 'name'), search (give 'query').",
      object_schema({{"view", one_of(views)},
                     {"name", typed("string")},
                     {"query", typed("string")},
                     {"limit", typed("integer")}},
                    {"view"})));
  tools.push_back(tool(
      "get_task",
      "One task with notes, steps, reminder, repeat rule and attached files (id, name, size; open "
      "one with get_file).",
      object_schema({{"id", task_id}}, {"id"})));
  tools.push_back(tool(
      "get_file",
      "An attached file's contents, by its id from get_task's files: pictures come back as images "
      "you can see (e.g. the user's screenshots), text files as text.",
      object_schema({{"id", described("string", "File id from get_task's files")}}, {"id"})));
  // `list` and `context` are extras of this tool, since update_task does not read them; a task
  // changes its list through move_task. The five words are the ones named in the handler's error
  // for a bad list.
  tools.push_back(tool(
      "add_task",
      "Add a task. Default: the Inbox. A task with a project goes to Next; a repeating one "
      "(repeat) "
      "goes to Next and is due today unless due is given.",
      task_schema(fields,
                  {{"list", one_of({"inbox", "next", "waiting", "someday", "reminders"},
                                   "reminders: a habit nudge that pops up at its time and stays "
                                   "off Today; repeats every day at the next full hour unless "
                                   "repeat / reminder say otherwise")},
                   {"context", described("string", "Context name, e.g. @calls")}},
                  "title")));
  // Only `id` is required by the schema, but the handler refuses a call in which no field amounts
  // to a change.
  tools.push_back(tool("update_task", "Change fields of a task. Only the fields given change.",
                       task_schema(fields, {{"id", task_id}}, "id")));
  tools.push_back(tool(
      "move_task",
      "Move a task to inbox/next/waiting/someday/reminders/today, or into a project/area/context "
      "(give 'name').",
      object_schema({{"id", task_id}, {"to", one_of(targets)}, {"name", typed("string")}},
                    {"id", "to"})));
  tools.push_back(tool("complete_task",
                       "Mark a task done (a repeating task moves on to its next date).",
                       object_schema({{"id", task_id}}, {"id"})));
  tools.push_back(tool("reopen_task", "Mark a done task open again.",
                       object_schema({{"id", task_id}}, {"id"})));
  tools.push_back(tool("delete_task", "Delete a task (the user can undo it).",
                       object_schema({{"id", task_id}}, {"id"})));
  tools.push_back(tool(
      "add_step", "Add a checklist step to a task.",
      object_schema({{"task_id", task_id}, {"title", typed("string")}}, {"task_id", "title"})));
  // `done` is optional, so a call may carry the step id alone.
  tools.push_back(
      tool("complete_step", "Tick a step (done=false unticks).",
           object_schema({{"step_id", typed("string")}, {"done", typed("boolean")}}, {"step_id"})));
  tools.push_back(tool(
      "update_step",
      "Rename a step (title) and/or tick or untick it (done). Step ids come from get_task.",
      object_schema(
          {{"step_id", typed("string")}, {"title", typed("string")}, {"done", typed("boolean")}},
          {"step_id"})));
  // `position` is written out because typed() can give a type but no minimum. Counting starts at
  // 1.
  tools.push_back(tool(
      "move_step",
      "Move a step to another place in its task. position 1 = first; a number past the end = "
      "last. Positions count every step get_task lists, done ones too. Returns the steps in their "
      "new order.",
      object_schema(
          {{"step_id", typed("string")}, {"position", Json{{"type", "integer"}, {"minimum", 1}}}},
          {"step_id", "position"})));
  // The empty second argument makes `include_done` optional.
  tools.push_back(tool("list_projects", "Projects with status, area and open task count.",
                       object_schema({{"include_done", typed("boolean")}}, {})));
  tools.push_back(tool("list_areas", "Areas of responsibility.", no_arguments()));
  tools.push_back(tool("list_contexts", "Contexts (@calls, @shopping, ...).", no_arguments()));
  tools.push_back(
      tool("create_project", "Create a project (an outcome that needs several steps).",
           object_schema(
               {{"title", typed("string")}, {"area", typed("string")}, {"notes", typed("string")}},
               {"title"})));
  tools.push_back(
      tool("update_project",
           "Rename a project or change its notes, status (active/someday/done/dropped) or area.",
           object_schema({{"project", described("string", "Name or id")},
                          {"title", typed("string")},
                          {"notes", typed("string")},
                          {"status", typed("string")},
                          {"area", typed("string")}},
                         {"project"})));
  tools.push_back(tool("create_context", "Create a context, e.g. @calls or @errands.",
                       object_schema({{"name", typed("string")}}, {"name"})));
  tools.push_back(tool("create_area", "Create an area of responsibility (Work, Health, Money...).",
                       object_schema({{"name", typed("string")}}, {"name"})));
  tools.push_back(tool(
      "undo",
      "Undo the most recent change made through this connector (Claude's own changes). Changes "
      "made in the app have their own Undo there.",
      no_arguments()));
  return tools;
}

}  // namespace brindo
