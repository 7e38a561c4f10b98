/*
 * Reads and writes this device's reminder style in the store's meta, and answers the calendar
 * commands with fixed values. The style is text at both ends: parse_remind_style turns a typed
 * name into a value, and remind_style_name gives the text that is stored or sent. The calendar
 * handlers take no store step.
 */
#include "commands/reminder_commands.h"

#include <optional>
#include <string>

#include "commands/store_access/store_line.h"
#include "core/remind/remind_style.h"
#include "core/store/meta_keys.h"

namespace brindo {
namespace {

Result<Json> remind_style_command(const CommandContext& ctx) {
  const RemindStyle style = BRINDO_TRY(
      ctx.with_store([](Store& store) -> Result<RemindStyle> { return read_remind_style(store); }));
  Json out = Json::object();
  out["style"] = remind_style_name(style);
  out["can_stay"] = true;
  return out;
}

Result<Json> set_remind_style_command(const CommandContext& ctx) {
  const std::string typed = BRINDO_TRY(ctx.args().text("style"));
  // Parsing comes before the store step, so a name such as "loud" is refused with the stored style
  // untouched.
  const auto style = parse_remind_style(typed);
  if (!style) return fail("unknown reminder style '" + typed + "'", ErrorKind::kRefusedInput);
  // What is stored is the name of the parsed value, not the typed text. A failed write returns
  // here, so the wake below follows only a stored style.
  BRINDO_TRY(ctx.with_store([style](Store& store) -> Status {
    return meta_set(store, meta_key::kRemindStyle, std::string(remind_style_name(*style)));
  }));
  // The style itself never syncs; the wake only keeps the loop's rhythm after a setting.
  BRINDO_TRY(ctx.app())->wake_sync();
  return Json(nullptr);
}

Result<Json> try_reminder_command(const CommandContext& ctx) {
  // The desktop is asked for first, so a context without one fails before the store is read.
  DesktopActions* desktop = BRINDO_TRY(ctx.desktop());
  const RemindStyle style = BRINDO_TRY(
      ctx.with_store([](Store& store) -> Result<RemindStyle> { return read_remind_style(store); }));
  if (style != RemindStyle::Off) desktop->show_sample_reminder(style);
  return Json(nullptr);
}

Json no_calendar() {
  Json out = Json::object();
  out["here"] = false;
  out["on"] = false;
  out["cal_name"] = "";
  out["status"] = "";
  out["calendars"] = Json::array();
  return out;
}

Result<Json> calendar_info_command(const CommandContext& ctx) {
  // The value is not used, but decoding it still refuses a call whose argument is malformed.
  BRINDO_TRY(ctx.args().flag("list"));
  return no_calendar();
}

Result<Json> calendar_set_command(const CommandContext& ctx) {
  BRINDO_TRY(ctx.args().optional_text("cal"));
  BRINDO_TRY(ctx.args().text("name"));
  return no_calendar();
}

}  // namespace

void register_reminder_commands(CommandRouter& router) {
  using enum CommandRun;
  router.add({"remind_style", Worker, store_line::kRemindStyle, remind_style_command});
  router.add({"set_remind_style", Worker, store_line::kSetRemindStyle, set_remind_style_command});
  router.add({"try_reminder", Worker, store_line::kTryReminder, try_reminder_command});
  router.add({"calendar_info", Worker, 0, calendar_info_command});
  router.add({"calendar_set", Worker, 0, calendar_set_command});
  router.add({"calendar_now", Worker, 0,
              [](const CommandContext&) -> Result<Json> { return Json(nullptr); }});
}

}  // namespace brindo
