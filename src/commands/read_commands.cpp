/*
 * Answers the page's read requests by turning model rows into JSON. Most handlers decode their
 * arguments, read in one store step and convert the result after that step has returned; view and
 * completed differ only in the reader they pass to list_command. The two take commands leave the
 * store alone: one empties the tapped-task slot, the other has a fixed answer.
 */
#include "commands/read_commands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "commands/json_rows.h"
#include "commands/share_name.h"
#include "commands/sidebar_info.h"
#include "commands/store_access/store_line.h"
#include "commands/tagged_args.h"
#include "core/base/text.h"
#include "core/model/project_reads.h"
#include "core/model/sidebar.h"
#include "core/model/task_detail.h"
#include "core/model/task_row.h"
#include "core/model/views.h"

namespace brindo {
namespace {

// A project's record as the page reads it, keys in this order.
Json project_json(const ProjectRecord& record) {
  // Both optional fields go through optional_json, so a project without an area or a due date
  // still carries the two keys.
  Json out = Json::object();
  out["id"] = record.id;
  out["title"] = record.title;
  out["notes"] = record.notes;
  out["status"] = record.status;
  out["area_id"] = optional_json(record.area_id);
  out["due"] = optional_json(record.due);
  return out;
}

// The file SQLite reports for the main database; the empty text when it reports none (a
// temporary or in-memory database) or a name that is not valid UTF-8. Cannot fail.
std::string database_file(Store& store) {
  // SQLite owns the returned pointer, so the name is copied into a std::string while the store is
  // still held. The null test has to come before the UTF-8 test, which reads the text.
  const char* name = sqlite3_db_filename(store.conn.handle(), "main");
  if (name == nullptr || !is_valid_utf8(name)) return {};
  return name;
}

Result<Json> sidebar_command(const CommandContext& ctx) {
  // The state is fetched before the store step, so a context without one fails without taking the
  // store.
  const AppState* state = BRINDO_TRY(ctx.app());
  const SidebarInfo info = BRINDO_TRY(ctx.with_store(
      [state](Store& store) { return read_sidebar_info(store, today_text(state->wall_clock())); }));
  return to_json(info);
}

// The tasks `read` gives for the `view` argument and today.
using ListReader = Result<std::vector<TaskRow>> (*)(Store&, const View&, std::string_view);

Result<Json> list_command(const CommandContext& ctx, ListReader read) {
  const AppState* state = BRINDO_TRY(ctx.app());
  // The view is decoded once, outside the step, and reused when the step is repeated; only the
  // date is taken again.
  const View wanted = BRINDO_TRY(ctx.args().value<View>("view", decode_view_arg));
  return json_rows(BRINDO_TRY(ctx.with_store(
      [&](Store& store) { return read(store, wanted, today_text(state->wall_clock())); })));
}

Result<Json> view_command(const CommandContext& ctx) { return list_command(ctx, view); }

Result<Json> completed_command(const CommandContext& ctx) { return list_command(ctx, completed); }

Result<Json> finished_projects_command(const CommandContext& ctx) {
  // finished_projects already has the shape of a store step, one Store& in and a Result out, so it
  // needs no lambda around it.
  return json_rows(BRINDO_TRY(ctx.with_store(finished_projects)));
}

Result<Json> project_command(const CommandContext& ctx) {
  const std::string id = BRINDO_TRY(ctx.args().text("id"));
  return project_json(
      BRINDO_TRY(ctx.with_store([&id](Store& store) { return read_project_record(store, id); })));
}

Result<Json> task_command(const CommandContext& ctx) {
  const std::string id = BRINDO_TRY(ctx.args().text("id"));
  return to_json(
      BRINDO_TRY(ctx.with_store([&id](Store& store) { return task_detail(store, id); })));
}

Result<Json> db_path_command(const CommandContext& ctx) {
  // The return type is spelled out because database_file gives a bare string, while a store step
  // answers with a Result.
  return Json(BRINDO_TRY(
      ctx.with_store([](Store& store) -> Result<std::string> { return database_file(store); })));
}

Result<Json> take_tapped_command(const CommandContext& ctx) {
  TappedTask* tapped = BRINDO_TRY(ctx.tapped());
  return optional_json(tapped->take());
}

Result<Json> take_shared_command(const CommandContext&) { return Json(nullptr); }

}  // namespace

void register_read_commands(CommandRouter& router) {
  router.add({"sidebar", CommandRun::Worker, store_line::kSidebar, sidebar_command});
  router.add({"view", CommandRun::Worker, store_line::kView, view_command});
  router.add({"completed", CommandRun::Worker, store_line::kCompleted, completed_command});
  router.add({"finished_projects", CommandRun::Worker, store_line::kFinishedProjects,
              finished_projects_command});
  router.add({"project", CommandRun::Worker, store_line::kProject, project_command});
  router.add({"task", CommandRun::Worker, store_line::kTask, task_command});
  router.add({"db_path", CommandRun::Worker, store_line::kDbPath, db_path_command});
  // Label number 0 goes with the two handlers that never call with_store and so have no store step
  // to name.
  router.add({"take_tapped", CommandRun::Worker, 0, take_tapped_command});
  router.add({"take_shared", CommandRun::Worker, 0, take_shared_command});
}

}  // namespace brindo
