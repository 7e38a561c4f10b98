/*
 * Turns the checklist commands into calls on the step model. A handler first reads its arguments,
 * so a missing or mistyped one ends the command before the store is used, and then passes a lambda
 * to the context's store step. The two deletions and conversions by id share one template instead
 * of a handler of their own.
 */
#include "commands/step_commands.h"

#include <optional>
#include <string>
#include <string_view>

#include "commands/id_command.h"
#include "commands/store_access/store_line.h"
#include "core/model/step_to_task.h"
#include "core/model/steps.h"

namespace brindo {
namespace {

Result<Json> add_step_command(const CommandContext& ctx) {
  const std::string task_id = BRINDO_TRY(ctx.args().text("taskId"));
  const std::string title = BRINDO_TRY(ctx.args().text("title"));
  return Json(
      BRINDO_TRY(ctx.with_store([&](Store& store) { return add_step(store, task_id, title); })));
}

Result<Json> update_step_command(const CommandContext& ctx) {
  const std::string id = BRINDO_TRY(ctx.args().text("id"));
  const std::optional<std::string> title = BRINDO_TRY(ctx.args().optional_text("title"));
  const std::optional<bool> done = BRINDO_TRY(ctx.args().optional_flag("done"));
  // The lambda only borrows `id` and `title`, which live outside it: the store step may run it
  // again, and a moved-from title would be lost on the second run. The view into `title` stays
  // valid for the same reason.
  BRINDO_TRY(ctx.with_store([&](Store& store) {
    return update_step(store, id, title ? std::optional<std::string_view>(*title) : std::nullopt,
                       done);
  }));
  return Json(nullptr);
}

}  // namespace

void register_step_commands(CommandRouter& router) {
  using enum CommandRun;
  router.add({"add_step", Worker, store_line::kAddStep, add_step_command});
  router.add({"update_step", Worker, store_line::kUpdateStep, update_step_command});
  router.add({"delete_step", Worker, store_line::kDeleteStep, id_command<delete_step>});
  router.add({"step_to_task", Worker, store_line::kStepToTask, id_command<step_to_task>});
}

}  // namespace brindo
