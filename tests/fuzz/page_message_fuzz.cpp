// A message the page posts to the shell, {"cmd": name, "args": {...}}: read as the bridge reads
// it and dispatched as the bridge dispatches it, application commands through the real command
// router on a store in memory (no attachments folder, import holders or desktop, so nothing
// reaches files, windows or the network). Each call is answered exactly once; a window that
// does not show the app's own page, or a shell call the window is not granted, reaches nothing.

#include <memory>
#include <string>

#include "commands/command_table.h"
#include "commands/store_access/app_state.h"
#include "core/store/store.h"
#include "fuzz_check.h"
#include "fuzz_clock.h"
#include "page/page_calls.h"
#include "page/page_grant.h"

namespace {

using namespace brindo;

// The shell's side of the granted shell calls, counting what reaches it.
class CountingShell final : public PageShell {
 public:
  void emit_to_all(const std::string&, const Json&) override { ++reached; }
  Status hide_window(std::string_view) override {
    ++reached;
    return {};
  }
  void choose_files(std::string_view, bool, const std::string&, PageReply done) override {
    ++reached;
    done(Json());
  }
  int reached = 0;
};

// Dispatches `call` and gives how many answers came and how many times the shell or the
// commands were reached.
struct Outcome {
  int answers = 0;
  int shell = 0;
  int commands = 0;
  bool ok = false;
};

Outcome dispatch(PageCall call, AppState* app) {
  static const CommandRouter router = build_command_router();
  Outcome out;
  CountingShell shell;
  CommandServices services;
  services.app = app;
  PageCallDispatcher dispatcher(shell, [&](CommandCall command) {
    ++out.commands;
    if (app == nullptr) return command.reply(fail("no store"));
    if (!router.find(command.name))
      return command.reply(fail(command_not_found_text(command.name)));
    command.reply(router.run(services, command.name, command.payload));
  });
  dispatcher.dispatch(std::move(call), [&](Result<Json> answer) {
    ++out.answers;
    out.ok = answer.has_value();
  });
  out.shell = shell.reached;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);

  // From another origin: refused before anything is reached.
  if (auto call = read_page_message(text, "main", false)) {
    const Outcome out = dispatch(std::move(*call), nullptr);
    FUZZ_CHECK(out.answers == 1 && !out.ok && out.shell == 0 && out.commands == 0);
  }
  // The capture window: a shell call it is not granted reaches nothing.
  if (auto call = read_page_message(text, "capture", true)) {
    const bool shell_call = is_shell_call(call->name);
    const bool granted = shell_call_granted(call->name, "capture");
    const Outcome out = dispatch(std::move(*call), nullptr);
    FUZZ_CHECK(out.answers == 1);
    if (shell_call && !granted) FUZZ_CHECK(!out.ok && out.shell == 0 && out.commands == 0);
    if (shell_call) FUZZ_CHECK(out.commands == 0);
  }
  // The main window, application commands on a fresh store.
  auto call = read_page_message(text, "main", true);
  if (!call) return 0;
  static const fuzz::FixedWall wall;
  auto store = open_store(":memory:", wall);
  FUZZ_CHECK(store.has_value());
  AppState app(std::move(*store), wall);
  const Outcome out = dispatch(std::move(*call), &app);
  FUZZ_CHECK(out.answers == 1);
  return 0;
}
