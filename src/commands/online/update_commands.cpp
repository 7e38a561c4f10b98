/*
 * Puts four commands on the router: two drive the updater through the settings, pending offer and
 * restarter captured by reference, and two run inline on the Claude connector and need none of
 * these. All four carry 0 as their label number, since no handler here calls with_store.
 */
#include "commands/online/update_commands.h"

#include "connector/claude_connector.h"
#include "core/settings/environment.h"
#include "updater/updater.h"

namespace brindo {

void register_update_commands(CommandRouter& router, UpdaterSettings& settings,
                              PendingUpdate& pending, AppRestarter& restarter) {
  router.add({"update_check", CommandRun::Worker, 0,
              [&settings, &pending](const CommandContext& ctx) -> Result<Json> {
                const bool test = BRINDO_TRY(ctx.args().flag("test"));
                return update_check(settings, pending, test);
              }});
  router.add({"update_install", CommandRun::Worker, 0,
              [&settings, &pending, &restarter](const CommandContext& ctx) -> Result<Json> {
                const bool test = BRINDO_TRY(ctx.args().flag("test"));
                // The installer is a local built from what running_appimage reports, and lives
                // just as long as the update_install call that uses it.
                AppImageInstaller installer(running_appimage());
                BRINDO_TRY(update_install(settings, pending, test, installer, restarter));
                return Json(nullptr);
              }});
  router.add({"claude_connected", CommandRun::Inline, 0, [](const CommandContext&) -> Result<Json> {
                return Json(claude_config_has_server());
              }});
  router.add({"claude_connect", CommandRun::Inline, 0, [](const CommandContext&) -> Result<Json> {
                BRINDO_TRY(connect_claude());
                return Json(nullptr);
              }});
}

}  // namespace brindo
