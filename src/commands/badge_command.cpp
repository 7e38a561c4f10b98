/*
 * Turns a set_badge call into a BadgeRequest and passes it to the setter supplied at registration.
 * The arguments are read one after another, and the first that cannot be read ends the call before
 * the setter runs.
 */
#include "commands/badge_command.h"

#include <limits>
#include <string>
#include <utility>

namespace brindo {
namespace {

// Reads at 64 bits and then narrows, so that -1 or 4294967296 is refused with its value in the
// message instead of wrapping to 4294967295 or 0.
Result<std::uint32_t> unsigned_32(const CommandContext& ctx, std::string_view key) {
  auto value = BRINDO_TRY(ctx.args().integer(key));
  if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) {
    return fail(
        command_arg_error(ctx.command(), key,
                          "invalid value: integer `" + std::to_string(value) + "`, expected u32"));
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

void register_badge_command(CommandRouter& router, BadgeSetter set) {
  router.add({"set_badge", CommandRun::Inline, 0,
              [set = std::move(set)](const CommandContext& ctx) -> Result<Json> {
                BadgeRequest badge;
                badge.count = BRINDO_TRY(ctx.args().integer("count"));
                badge.size = BRINDO_TRY(unsigned_32(ctx, "size"));
                badge.overlay = BRINDO_TRY(ctx.args().byte_list("overlay"));
                badge.corner = BRINDO_TRY(ctx.args().byte_list("corner"));
                BRINDO_TRY(set(badge));
                return Json(nullptr);
              }});
}

}  // namespace brindo
