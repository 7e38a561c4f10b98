/*
 * Registers three inline handlers on the router, each answering JSON null on success and passing
 * the first failed step back as the command's error. The sync handlers look up the sync state on
 * every call; the badge handler reads all its arguments before it touches the platform.
 */
#include "shell/shell_commands.h"

#include <limits>

#include "shell/badge.h"
#include "shell/sync_commands.h"

namespace brindo {

namespace {

Result<std::uint32_t> unsigned_32(const CommandContext& ctx, std::string_view key) {
  auto value = BRINDO_TRY(ctx.args().integer(key));
  // Checked before the cast, which would wrap: -1 would become 4294967295 and 4294967296 would
  // become 0.
  if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) {
    return fail(
        command_arg_error(ctx.command(), key,
                          "invalid value: integer `" + std::to_string(value) + "`, expected u32"));
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

void register_shell_commands(CommandRouter& router, Platform& platform,
                             const SyncCommandParts& sync, std::function<void()> restart_listener) {
  router.add(
      {"sync_soon", CommandRun::Inline, 0, [sync](const CommandContext& ctx) -> Result<Json> {
         BRINDO_TRY(sync_state_for(sync, ctx))->wake();
         return Json(nullptr);
       }});
  router.add({"sync_resume", CommandRun::Inline, 0,
              [sync, restart_listener](const CommandContext& ctx) -> Result<Json> {
                // A failed lookup returns here, so the listener is restarted only after the wake
                // was sent.
                BRINDO_TRY(sync_state_for(sync, ctx))->wake();
                restart_listener();
                return Json(nullptr);
              }});
  router.add(
      {"set_badge", CommandRun::Inline, 0, [&platform](const CommandContext& ctx) -> Result<Json> {
         auto count = BRINDO_TRY(ctx.args().integer("count"));
         auto size = BRINDO_TRY(unsigned_32(ctx, "size"));
         auto overlay = BRINDO_TRY(ctx.args().byte_list("overlay"));
         auto corner = BRINDO_TRY(ctx.args().byte_list("corner"));
         BRINDO_TRY(apply_badge(platform, count, size, overlay, corner));
         return Json(nullptr);
       }});
}

}  // namespace brindo
