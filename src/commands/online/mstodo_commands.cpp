#include "commands/online/mstodo_commands.h"

#include <string>
#include <utility>
#include <vector>

#include "commands/import_commands.h"
#include "commands/page_events.h"
#include "mstodo_online/graph_reader.h"

namespace brindo {
namespace {

Result<Json> mstodo_connect(const MsTodoEndpoints& addresses, const CommandContext& ctx) {
  ImportHolders* imports = BRINDO_TRY(ctx.imports());
  DesktopActions* desktop = BRINDO_TRY(ctx.desktop());
  const MsTodoEndpoints endpoints = addresses;
  SignInSetup sign_in;
  sign_in.endpoints = endpoints;
  // Whether a browser opened is not looked at: without one the sign-in times out.
  sign_in.open_browser = [desktop](const std::string& url) { (void)desktop->open(url); };
  // Quitting ends the wait for the browser and every exchange with Microsoft.
  sign_in.stop = ctx.stop_token();
  GraphSetup graph{.base = endpoints.graph_base, .stop = ctx.stop_token()};
  graph.progress = [desktop](const std::string& text) {
    desktop->emit(page_event::kMstodoProgress, Json(text));
  };
  std::vector<SourceList> lists = BRINDO_TRY(fetch_mstodo_lists(sign_in, graph));
  Json answer = summarize_lists(lists);
  BRINDO_TRY(imports->ms_todo.replace(std::move(lists)));
  return answer;
}

}  // namespace

void register_mstodo_commands(CommandRouter& router, const MsTodoEndpoints& addresses) {
  router.add({"mstodo_connect", CommandRun::Blocking, 0,
              [&addresses](const CommandContext& ctx) { return mstodo_connect(addresses, ctx); }});
}

}  // namespace brindo
