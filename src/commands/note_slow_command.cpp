/*
 * Passes a text from the page to the app's slow log; the app state is fetched first, so its
 * absence fails before the argument is read.
 */
#include "commands/note_slow_command.h"

namespace brindo {
namespace {

Result<Json> note_slow(const CommandContext& ctx) {
  AppState* state = BRINDO_TRY(ctx.app());
  const std::string what = BRINDO_TRY(ctx.args().text("what"));
  state->slow_log().log_window_note(what);
  return Json(nullptr);
}

}  // namespace

void register_note_slow_command(CommandRouter& router) {
  router.add({"note_slow", CommandRun::Inline, 0, note_slow});
}

}  // namespace brindo
