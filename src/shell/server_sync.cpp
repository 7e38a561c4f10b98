#include "shell/sync_backend.h"

#include "sync/remote_wait.h"
#include "sync/shared_spaces.h"
#include "sync/store_lock.h"
#include "sync/sync_run.h"

namespace brindo {
namespace {

// The sync library takes the store through a StoreLock; this one is the commands' store lock, so
// a sync step and a command never hold the store at once.
class StateStoreLock final : public StoreLock {
 public:
  explicit StateStoreLock(AppState& state) : state_(state) {}

  Result<StoreGuard> lock() override {
    auto held = state_.store_lock().lock_plain();
    if (state_.store_lock().poisoned()) return fail(kLockPoisoned);
    return StoreGuard(std::move(held), state_.store());
  }

 private:
  AppState& state_;
};

}  // namespace

Result<SyncReport> ServerSync::run(AppState& state, const std::filesystem::path& files) {
  SyncRunOptions options;
  options.files_folder = files;
  options.agent = agent_;
  StateStoreLock store(state);
  return run_sync(store, with_space_steps(options));
}

Result<bool> ServerSync::wait(AppState& state) {
  StateStoreLock store(state);
  return wait_for_remote_changes(store, agent_);
}

}  // namespace brindo
