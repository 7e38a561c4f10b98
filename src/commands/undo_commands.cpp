/*
 * Puts the store's undo, redo and transaction lookup behind three router commands: undo and redo
 * share one body and differ only in the store function passed to it, and each handler does its
 * store work through the context before it shapes the JSON answer.
 */
#include "commands/undo_commands.h"

#include "commands/store_access/store_line.h"
#include "core/store/undo.h"

namespace brindo {
namespace {

// undo and redo, which stop at the program's quit like every long store step.
Result<Json> revert_command(const CommandContext& ctx,
                            Result<std::optional<std::string>> (*revert)(Store&,
                                                                         const std::stop_token&)) {
  const std::stop_token stop = ctx.stop_token();
  return optional_json(
      BRINDO_TRY(ctx.with_store([&](Store& store) { return revert(store, stop); })));
}

Result<Json> undo_command(const CommandContext& ctx) { return revert_command(ctx, undo_last); }

Result<Json> redo_command(const CommandContext& ctx) { return revert_command(ctx, redo_last); }

// The id is read before the store step, so a bad argument fails without running the lookup.
Result<Json> txn_task_command(const CommandContext& ctx) {
  const std::string id = BRINDO_TRY(ctx.args().text("id"));
  const auto task =
      BRINDO_TRY(ctx.with_store([&id](Store& store) { return find_txn_task(store, id); }));
  // Finding no task is an ordinary answer, null, and not an error.
  if (!task) return Json(nullptr);
  Json out = Json::object();
  out["task"] = task->task_id;
  out["inside"] = task->inside;
  return out;
}

}  // namespace

void register_undo_commands(CommandRouter& router) {
  router.add({"undo", CommandRun::Worker, store_line::kUndo, undo_command});
  router.add({"redo", CommandRun::Worker, store_line::kRedo, redo_command});
  router.add({"txn_task", CommandRun::Worker, store_line::kTxnTask, txn_task_command});
}

}  // namespace brindo
