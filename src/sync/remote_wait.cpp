#include "sync/remote_wait.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/store/meta_keys.h"
#include "sync/log_position.h"
#include "sync/shared_rows.h"
#include "sync/sync_client.h"
#include "sync/sync_switch.h"

namespace brindo {
namespace {

// What every wait of one call asks with: the settings, this device and the account position.
struct WaitBase {
  SyncSettings settings;
  std::int64_t after = 0;
  std::string device;
};

using SpaceGroup = std::span<const SpaceWaitPosition>;

std::vector<SpaceGroup> split_spaces(const std::vector<SpaceWaitPosition>& spaces) {
  std::vector<SpaceGroup> groups;
  const SpaceGroup all(spaces);
  for (std::size_t at = 0; at < all.size(); at += kMostSpacesPerWait)
    groups.push_back(all.subspan(at, std::min(kMostSpacesPerWait, all.size() - at)));
  if (groups.empty()) groups.emplace_back();  // the account's log alone
  return groups;
}

Result<bool> wait_once(const WaitBase& base, SpaceGroup spaces,
                       std::shared_ptr<HttpTransport> agent) {
  SyncClient client =
      sync_client(base.settings.url, base.settings.secret, base.device, std::move(agent));
  return wait_for_changes(client, base.after, spaces);
}

// The waits one after another on the one agent: the first true or error is the answer.
Result<bool> wait_in_turn(const WaitBase& base, const std::vector<SpaceGroup>& groups,
                          const std::shared_ptr<HttpTransport>& agent) {
  for (SpaceGroup group : groups) {
    const bool changed = BRINDO_TRY(wait_once(base, group, agent));
    if (changed) return true;
  }
  return false;
}

// The waits at the same time, each on an agent of its own that the first decisive answer stops.
Result<bool> wait_together(const WaitBase& base, const std::vector<SpaceGroup>& groups,
                           const std::stop_token& stop) {
  std::stop_source race;
  std::stop_callback pass_on(stop, [&race] { race.request_stop(); });
  std::mutex mutex;
  std::optional<Result<bool>> answer;
  std::size_t left = groups.size();
  {
    std::vector<std::jthread> waits;
    waits.reserve(groups.size());
    for (SpaceGroup group : groups) {
      try {
        waits.emplace_back([&, group] {
          Result<bool> r = wait_once(base, group, sync_agent(race.get_token()));
          std::lock_guard lock(mutex);
          --left;
          if (answer) return;
          if (!r || *r || left == 0) {
            answer = std::move(r);
            race.request_stop();
          }
        });
      } catch (const std::system_error& e) {
        // The waits already started end at once; this failure is the answer.
        std::lock_guard lock(mutex);
        if (!answer) answer = fail(std::string("no thread for a long poll: ") + e.what());
        race.request_stop();
        break;
      }
    }
  }  // every wait has ended: the first decisive one stopped the others
  return std::move(*answer);
}

}  // namespace

Result<bool> wait_for_remote_changes(SharedStore& shared,
                                     const std::shared_ptr<HttpTransport>& agent,
                                     std::stop_token stop) {
  WaitBase base;
  {
    auto store = BRINDO_TRY(lock_store(shared));
    auto stored = BRINDO_TRY(read_sync_settings(*store));
    if (!stored) return fail("Sync is not turned on");
    base.settings = std::move(*stored);
    base.after = BRINDO_TRY(read_log_position(*store, meta_key::kSyncAfter));
    base.device = store->device_id;
  }
  std::vector<SpaceWaitPosition> spaces;
  {
    auto store = BRINDO_TRY(lock_store(shared));
    for (ActiveShare& share : BRINDO_TRY(active_shares(*store))) {
      const auto position = BRINDO_TRY(meta_get(*store, meta_key::space_after(share.id)));
      spaces.push_back(SpaceWaitPosition{std::move(share.id), position.value_or("0")});
    }
  }
  const std::vector<SpaceGroup> groups = split_spaces(spaces);
  if (agent) return wait_in_turn(base, groups, agent);
  if (groups.size() == 1) return wait_once(base, groups.front(), sync_agent(std::move(stop)));
  return wait_together(base, groups, stop);
}

}  // namespace brindo
