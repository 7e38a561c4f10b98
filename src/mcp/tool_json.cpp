/*
 * Shapes model rows into the JSON that the tools answer with. The task summary is kept short by
 * leaving out empty texts and false flags, so a missing key means "none" or "no"; the other
 * builders send a fixed set of keys.
 */
#include "mcp/tool_json.h"

#include <optional>
#include <string>

namespace brindo {
namespace {

void put_text(Json& out, const char* key, const std::optional<std::string>& text) {
  if (text && !text->empty()) out[key] = *text;
}

void put_flag(Json& out, const char* key, bool set) {
  if (set) out[key] = true;
}

}  // namespace

Json task_summary_json(const TaskRow& row) {
  Json out = Json::object();
  out["id"] = row.id;
  out["title"] = row.title;
  out["list"] = row.list.name();
  // Only an unusual status is sent; a missing key means open or unknown.
  if (row.status != "open" && !row.status.empty()) out["status"] = row.status;
  put_text(out, "project", row.project);
  put_text(out, "area", row.area);
  put_text(out, "due", row.due);
  put_text(out, "start", row.defer_until);
  // The date in my_day is reduced to a flag.
  put_flag(out, "today", row.my_day && !row.my_day->empty());
  put_text(out, "waiting_for", row.waiting_for);
  put_flag(out, "starred", row.important);
  put_flag(out, "urgent", row.urgent);
  bool in_project = row.project && !row.project->empty();
  // Sent only for an open task inside a project whose `up` is false. A task without a project, or
  // a done one, never carries `later`.
  put_flag(out, "later", in_project && row.status == "open" && !row.up);
  if (!row.contexts.empty()) out["contexts"] = row.contexts;
  put_text(out, "repeats", row.repeats);
  if (row.steps_total > 0) {
    // Progress as text: 2 done of 5 gives "2/5". Without steps the key is left out, so there is no
    // "0/0".
    out["steps"] = std::to_string(row.steps_done) + "/" + std::to_string(row.steps_total);
  }
  put_text(out, "completed_at", row.completed_at);
  return out;
}

Json step_json(const StepInfo& step) {
  return Json{{"id", step.id}, {"title", step.title}, {"done", step.done}};
}

Json project_json(const ProjectRow& project, const std::vector<ProjectRow>& areas) {
  // Stays null when the project has no area or its id is not in `areas`; the key is sent either
  // way.
  Json area = nullptr;
  if (project.area_id) {
    for (const ProjectRow& candidate : areas) {
      if (candidate.id == *project.area_id) {
        area = candidate.name;
        break;
      }
    }
  }
  return Json{{"id", project.id},
              {"name", project.name},
              {"status", optional_json(project.status)},
              {"open_tasks", project.open},
              {"area", std::move(area)}};
}

Json area_json(const ProjectRow& area) { return Json{{"id", area.id}, {"name", area.name}}; }

Json context_json(const ProjectRow& context) {
  return Json{{"id", context.id}, {"name", context.name}, {"open", context.open}};
}

Json file_json(const AttachmentInfo& file) {
  return Json{{"id", file.id}, {"name", file.name}, {"size", file.size}};
}

Json counts_json(const ViewCounts& counts) {
  return Json{{"inbox", counts.inbox},         {"today", counts.today},
              {"next", counts.next},           {"waiting", counts.waiting},
              {"scheduled", counts.scheduled}, {"someday", counts.someday},
              {"reminders", counts.reminders}, {"starred", counts.starred},
              {"overdue", counts.overdue}};
}

}  // namespace brindo
