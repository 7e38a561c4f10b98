#include "commands/task_commands.h"

#include <optional>
#include <string>

#include "commands/id_command.h"
#include "commands/store_access/store_line.h"
#include "commands/tagged_args.h"
#include "core/base/json_decode.h"
#include "core/base/uuid.h"
#include "core/model/capture.h"
#include "core/model/complete.h"
#include "core/model/context_tags.h"
#include "core/model/delete_item.h"
#include "core/model/field_changes.h"
#include "core/model/merge_task.h"
#include "core/model/move_task.h"
#include "core/model/nest_task.h"
#include "core/model/task_to_project.h"
#include "core/model/update_task.h"

namespace brindo {
namespace {

// The id a page chose for the task it captures: a UUID, so that it cannot take the form of a
// link row's id or of any other kind's.
Result<std::string> decode_new_task_id(const JsonNode& node) {
  std::string id = BRINDO_TRY(decode_string(node));
  if (!is_uuid_text(id)) return fail("a new task's id must be a lower-case UUID");
  return id;
}

// With an `id`, a capture sent again after its answer was lost (the page ended first) finds its
// task and stores nothing more.
Result<Json> capture_command(const CommandContext& ctx) {
  const std::string title = BRINDO_TRY(ctx.args().text("title"));
  const Placement placement =
      BRINDO_TRY(ctx.args().optional_value("placement", decode_placement_arg)).value_or(Placement{});
  const auto id = BRINDO_TRY(ctx.args().optional_value("id", decode_new_task_id));
  return Json(BRINDO_TRY(ctx.with_store([&](Store& store) {
    return id ? capture_as(store, *id, title, placement) : capture(store, title, placement);
  })));
}

// Without `occurrence` as the command always was (null). With it, the occurrence the page saw:
// {"completed": false} when that one was completed already and nothing was stored.
Result<Json> complete_command(const CommandContext& ctx) {
  const std::string id = BRINDO_TRY(ctx.args().text("id"));
  const auto seen = BRINDO_TRY(ctx.args().optional_value("occurrence", decode_occurrence_arg));
  if (!seen) {
    BRINDO_TRY(ctx.with_store([&](Store& store) { return complete(store, id); }));
    return Json(nullptr);
  }
  const bool completed =
      BRINDO_TRY(ctx.with_store([&](Store& store) { return complete_seen(store, id, *seen); }));
  return Json{{"completed", completed}};
}

Result<Json> update_task_command(const CommandContext& ctx) {
  const std::string id = BRINDO_TRY(ctx.args().text("id"));
  const Json object = BRINDO_TRY(ctx.args().changes("changes"));
  // Keyed by name in ascending byte order, the order in which the edit checks and writes.
  const FieldChanges changes = BRINDO_TRY(field_changes_from_json(object));
  BRINDO_TRY(ctx.with_store([&](Store& store) { return update_task(store, id, changes); }));
  return Json(nullptr);
}

Result<Json> move_task_command(const CommandContext& ctx) {
  const std::string id = BRINDO_TRY(ctx.args().text("id"));
  const Target target = BRINDO_TRY(ctx.args().value("target", decode_target_arg));
  BRINDO_TRY(ctx.with_store([&](Store& store) { return move_task(store, id, target); }));
  return Json(nullptr);
}

Result<Json> set_context_command(const CommandContext& ctx) {
  const std::string task_id = BRINDO_TRY(ctx.args().text("taskId"));
  const std::string context_id = BRINDO_TRY(ctx.args().text("contextId"));
  const bool on = BRINDO_TRY(ctx.args().flag("on"));
  BRINDO_TRY(
      ctx.with_store([&](Store& store) { return set_context(store, task_id, context_id, on); }));
  return Json(nullptr);
}

Result<Json> task_into_command(const CommandContext& ctx) {
  const std::string id = BRINDO_TRY(ctx.args().text("id"));
  const std::string target = BRINDO_TRY(ctx.args().text("target"));
  BRINDO_TRY(ctx.with_store([&](Store& store) { return task_into(store, id, target); }));
  return Json(nullptr);
}

Result<Json> attach_into_command(const CommandContext& ctx) {
  const std::string task_id = BRINDO_TRY(ctx.args().text("taskId"));
  const std::string target_id = BRINDO_TRY(ctx.args().text("targetId"));
  BRINDO_TRY(ctx.with_store([&](Store& store) { return attach_into(store, task_id, target_id); }));
  return Json(nullptr);
}

}  // namespace

void register_task_commands(CommandRouter& router) {
  using enum CommandRun;
  router.add({"capture", Worker, store_line::kCapture, capture_command});
  router.add({"update_task", Worker, store_line::kUpdateTask, update_task_command});
  router.add({"complete", Worker, store_line::kComplete, complete_command});
  router.add({"reopen", Worker, store_line::kReopen, id_command<reopen>});
  router.add({"move_task", Worker, store_line::kMoveTask, move_task_command});
  router.add({"delete_task", Worker, store_line::kDeleteTask, id_command<delete_task>});
  router.add({"set_context", Worker, store_line::kSetContext, set_context_command});
  router.add({"task_to_project", Worker, store_line::kTaskToProject, id_command<task_to_project>});
  router.add({"task_into", Worker, store_line::kTaskInto, task_into_command});
  router.add({"attach_into", Worker, store_line::kAttachInto, attach_into_command});
}

}  // namespace brindo
