/*
 * Turns page calls about areas, contexts and projects into single store steps. A handler reads all
 * its arguments first, so a malformed call fails before the store is touched, then runs one model
 * operation and answers an id or null. The step lambdas capture locals by reference and only read
 * them, so a step that is run again after a busy store sees the same input.
 */
#include "commands/container_commands.h"

#include <optional>
#include <string>

#include "commands/store_access/store_line.h"
#include "core/model/containers.h"
#include "core/model/delete_item.h"
#include "core/model/field_changes.h"
#include "core/model/project_to_task.h"
#include "core/model/rename.h"
#include "core/model/update_project.h"
#include "core/store/entity.h"

namespace brindo {
namespace {

Result<Json> create_area_command(const CommandContext& ctx) {
  const std::string title = BRINDO_TRY(ctx.args().text("title"));
  return Json(
      BRINDO_TRY(ctx.with_store([&title](Store& store) { return create_area(store, title); })));
}

Result<Json> create_context_command(const CommandContext& ctx) {
  const std::string name = BRINDO_TRY(ctx.args().text("name"));
  return Json(
      BRINDO_TRY(ctx.with_store([&name](Store& store) { return create_context(store, name); })));
}

Result<Json> create_project_command(const CommandContext& ctx) {
  const std::string title = BRINDO_TRY(ctx.args().text("title"));
  const std::optional<std::string> area_id = BRINDO_TRY(ctx.args().optional_text("areaId"));
  // Only an absent or null areaId becomes nullopt. Otherwise the view points into area_id, which
  // outlives the step.
  return Json(BRINDO_TRY(ctx.with_store([&title, &area_id](Store& store) {
    return create_project(store, title,
                          area_id ? std::optional<std::string_view>(*area_id) : std::nullopt);
  })));
}

Result<Json> update_project_command(const CommandContext& ctx) {
  const std::string id = BRINDO_TRY(ctx.args().text("id"));
  // The inner check makes sure the member is an object, and its failure carries the argument error
  // text. A failure of field_changes_from_json is passed on without that prefix. Both come before
  // the store step.
  const FieldChanges changes =
      BRINDO_TRY(field_changes_from_json(BRINDO_TRY(ctx.args().changes("changes"))));
  BRINDO_TRY(
      ctx.with_store([&id, &changes](Store& store) { return update_project(store, id, changes); }));
  return Json(nullptr);
}

Result<Json> rename_command(const CommandContext& ctx) {
  const std::string kind = BRINDO_TRY(ctx.args().text("kind"));
  const std::string id = BRINDO_TRY(ctx.args().text("id"));
  const std::string name = BRINDO_TRY(ctx.args().text("name"));
  // The return type is written out because the lambda has two exits, the one inside BRINDO_TRY and
  // the last line, and deduction would need both to have the same type.
  BRINDO_TRY(ctx.with_store([&kind, &id, &name](Store& store) -> Status {
    // The word is judged only after all arguments are read: a call with an unknown kind and no
    // name fails for the missing name.
    const EntityKind entity = BRINDO_TRY(parse_entity(kind));
    return rename(store, entity, id, name);
  }));
  return Json(nullptr);
}

Result<Json> delete_item_command(const CommandContext& ctx) {
  const std::string kind = BRINDO_TRY(ctx.args().text("kind"));
  const std::string id = BRINDO_TRY(ctx.args().text("id"));
  // As in rename_command, the kind is parsed inside the step, so a missing id is reported before
  // an unknown kind.
  BRINDO_TRY(ctx.with_store([&kind, &id](Store& store) -> Status {
    const EntityKind entity = BRINDO_TRY(parse_entity(kind));
    return delete_item(store, entity, id);
  }));
  return Json(nullptr);
}

Result<Json> project_into_command(const CommandContext& ctx) {
  const std::string project_id = BRINDO_TRY(ctx.args().text("projectId"));
  const std::string target_id = BRINDO_TRY(ctx.args().text("targetId"));
  return Json(BRINDO_TRY(ctx.with_store([&project_id, &target_id](Store& store) {
    return project_into(store, project_id, target_id);
  })));
}

}  // namespace

// The names are string literals because the router keeps only views of them. Every command here
// takes the store lock, which rules out Inline.
void register_container_commands(CommandRouter& router) {
  router.add({"create_area", CommandRun::Worker, store_line::kCreateArea, create_area_command});
  router.add(
      {"create_context", CommandRun::Worker, store_line::kCreateContext, create_context_command});
  router.add(
      {"create_project", CommandRun::Worker, store_line::kCreateProject, create_project_command});
  router.add(
      {"update_project", CommandRun::Worker, store_line::kUpdateProject, update_project_command});
  router.add({"rename", CommandRun::Worker, store_line::kRename, rename_command});
  router.add({"delete_item", CommandRun::Worker, store_line::kDeleteItem, delete_item_command});
  router.add({"project_into", CommandRun::Worker, store_line::kProjectInto, project_into_command});
}

}  // namespace brindo
