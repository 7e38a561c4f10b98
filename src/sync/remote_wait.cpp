#include "sync/remote_wait.h"

#include <string>
#include <vector>

#include "core/store/meta_keys.h"
#include "sync/log_position.h"
#include "sync/shared_rows.h"
#include "sync/sync_client.h"
#include "sync/sync_switch.h"

namespace brindo {

Result<bool> wait_for_remote_changes(SharedStore& shared, std::shared_ptr<HttpTransport> agent) {
  SyncSettings settings;
  std::int64_t after = 0;
  std::string device;
  {
    auto store = BRINDO_TRY(lock_store(shared));
    auto stored = BRINDO_TRY(read_sync_settings(*store));
    if (!stored) return fail("Sync is not turned on");
    settings = std::move(*stored);
    after = BRINDO_TRY(read_log_position(*store, meta_key::kSyncAfter));
    device = store->device_id;
  }
  std::vector<SpaceWaitPosition> spaces;
  {
    auto store = BRINDO_TRY(lock_store(shared));
    for (ActiveShare& share : BRINDO_TRY(active_shares(*store))) {
      const auto position = BRINDO_TRY(meta_get(*store, meta_key::space_after(share.id)));
      spaces.push_back(SpaceWaitPosition{std::move(share.id), position.value_or("0")});
    }
  }
  SyncClient client = sync_client(settings.url, settings.secret, device, std::move(agent));
  return wait_for_changes(client, after, spaces);
}

}  // namespace brindo
