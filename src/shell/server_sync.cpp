#include "shell/sync_backend.h"

namespace brindo {

// The sync library reaches the store through a lock of its own until it shares the commands'
// store lock; until then the desktop does not sync.
Result<SyncReport> ServerSync::run(AppState&, const std::filesystem::path&) {
  return fail("Sync is not available in this build yet");
}

Result<bool> ServerSync::wait(AppState&) { return fail("Sync is not available in this build yet"); }

}  // namespace brindo
