/*
 * Turns a drag in the page, or a return to the program's own order, into one store step. A handler
 * decodes its arguments first, then runs the model operation under with_store, and answers null
 * once that succeeds. The three commands that take nothing but ids share one template; the other
 * two take different arguments and have handlers of their own.
 */
#include "commands/ordering_commands.h"

#include <string>
#include <vector>

#include "commands/share_name.h"
#include "commands/store_access/store_line.h"
#include "commands/tagged_args.h"
#include "core/model/ordering.h"
#include "core/model/steps.h"

namespace brindo {
namespace {

// The commands that hand one list of ids to one operation.
template <Status (*Reorder)(Store&, IdList)>
Result<Json> id_list_command(const CommandContext& ctx) {
  // Reorder is a template argument, so each instance is a plain function that the router takes
  // like a hand-written handler.
  const std::vector<std::string> ids = BRINDO_TRY(ctx.args().texts("ids"));
  BRINDO_TRY(ctx.with_store([&ids](Store& store) { return Reorder(store, ids); }));
  return Json(nullptr);
}

Result<Json> reorder_steps_command(const CommandContext& ctx) {
  const std::string task_id = BRINDO_TRY(ctx.args().text("taskId"));
  const std::vector<std::string> ids = BRINDO_TRY(ctx.args().texts("ids"));
  BRINDO_TRY(ctx.with_store(
      [&task_id, &ids](Store& store) { return reorder_steps(store, task_id, ids); }));
  return Json(nullptr);
}

Result<Json> app_order_command(const CommandContext& ctx) {
  const View view = BRINDO_TRY(ctx.args().value<View>("view", decode_view_arg));
  const AppState* state = BRINDO_TRY(ctx.app());
  // The date is taken inside the step: an attempt begun at 23:59 and repeated after midnight
  // orders by the new day.
  BRINDO_TRY(ctx.with_store([&view, state](Store& store) {
    return app_order(store, view, today_text(state->wall_clock()));
  }));
  return Json(nullptr);
}

}  // namespace

void register_ordering_commands(CommandRouter& router) {
  router.add({"reorder", CommandRun::Worker, store_line::kReorder, id_list_command<reorder>});
  router.add({"reorder_today", CommandRun::Worker, store_line::kReorderToday,
              id_list_command<reorder_today>});
  router.add({"reorder_projects", CommandRun::Worker, store_line::kReorderProjects,
              id_list_command<reorder_projects>});
  router.add(
      {"reorder_steps", CommandRun::Worker, store_line::kReorderSteps, reorder_steps_command});
  router.add({"app_order", CommandRun::Worker, store_line::kAppOrder, app_order_command});
}

}  // namespace brindo
