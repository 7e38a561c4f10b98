#include "shell/sync_backend.h"

#include "sync/remote_wait.h"
#include "sync/shared_spaces.h"
#include "sync/sync_client.h"
#include "sync/sync_run.h"

namespace brindo {

// Every run of the application carries the shared projects' steps, so the spaces travel with
// the account's own log.
Result<SyncReport> ServerSync::run(AppState& state, const std::filesystem::path& files) {
  SyncRunOptions options;
  options.files_folder = files;
  options.agent = agent();
  return run_sync(state.shared(), with_space_steps(std::move(options)));
}

Result<bool> ServerSync::wait(AppState& state) {
  // Without a given agent the poll makes its own clients, one per wait it needs, which stop()
  // ends.
  return wait_for_remote_changes(state.shared(), agent_, stop_.get_token());
}

std::shared_ptr<HttpTransport> ServerSync::agent() {
  if (agent_) return agent_;
  return sync_agent(stop_.get_token());
}

}  // namespace brindo
