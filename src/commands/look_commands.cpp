/*
 * Writes the look settings into the store. Each handler reads its arguments first and then makes
 * one change inside with_store, so a missing or badly typed argument fails before the store is
 * taken. A failure inside the step is passed on as the command's error instead of null.
 */
#include "commands/look_commands.h"

#include <optional>
#include <string>
#include <vector>

#include "commands/store_access/store_line.h"
#include "commands/tagged_args.h"
#include "core/model/rename.h"
#include "core/model/synced_settings.h"
#include "core/store/entity.h"

namespace brindo {
namespace {

Result<Json> set_icon_command(const CommandContext& ctx) {
  const std::string kind = BRINDO_TRY(ctx.args().text("kind"));
  const std::string id = BRINDO_TRY(ctx.args().text("id"));
  const std::optional<std::string> icon = BRINDO_TRY(ctx.args().optional_text("icon"));
  BRINDO_TRY(ctx.with_store([&](Store& store) -> Status {
    // Parsed inside the step, so an unknown kind is reported after the arguments were read and the
    // store was obtained.
    const EntityKind entity = BRINDO_TRY(parse_entity(kind));
    // The view points into `icon`, which outlives this step; an absent icon travels on as nullopt,
    // distinct from an empty text.
    return set_icon(store, entity, id,
                    icon ? std::optional<std::string_view>(*icon) : std::nullopt);
  }));
  return Json(nullptr);
}

Result<Json> set_home_command(const CommandContext& ctx) {
  const std::vector<std::string> cards = BRINDO_TRY(ctx.args().texts("cards"));
  const std::string label = BRINDO_TRY(ctx.args().text("label"));
  // "[" + the cards as JSON strings joined by "," + "]", without blanks.
  const std::string text = json_compact(Json(cards));
  BRINDO_TRY(ctx.with_store([&](Store& store) -> Status { return set_home(store, text, label); }));
  return Json(nullptr);
}

Result<Json> set_reminders_show_command(const CommandContext& ctx) {
  const RemindersShow show =
      BRINDO_TRY(ctx.args().value<RemindersShow>("show", decode_reminders_show_arg));
  BRINDO_TRY(
      ctx.with_store([&show](Store& store) -> Status { return set_reminders_show(store, show); }));
  return Json(nullptr);
}

}  // namespace

void register_look_commands(CommandRouter& router) {
  router.add({"set_icon", CommandRun::Worker, store_line::kSetIcon, set_icon_command});
  router.add({"set_home", CommandRun::Worker, store_line::kSetHome, set_home_command});
  router.add({"set_reminders_show", CommandRun::Worker, store_line::kSetRemindersShow,
              set_reminders_show_command});
}

}  // namespace brindo
