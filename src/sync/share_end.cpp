#include "sync/share_end.h"

#include "core/store/txn.h"
#include "sync/share_lookup.h"
#include "sync/share_requests.h"
#include "sync/shared_spaces.h"
#include "sync/sync_client.h"

namespace brindo {
namespace {

struct ShareCall {
  SyncSettings settings;
  std::string device;
};

Result<ShareCall> share_call(Store& store) {
  return ShareCall{BRINDO_TRY(share_sync_settings(store)), store.device_id};
}

Status end_share_locked(SharedStore& shared, std::string_view space, std::string_view reason) {
  auto store = BRINDO_TRY(lock_store(shared));
  return end_share(*store, space, reason);
}

}  // namespace

Status end_share(Store& store, std::string_view space, std::string_view reason) {
  auto txn = BRINDO_TRY(begin_quiet_txn(store, "Shared project ended"));
  BRINDO_TRY(set_field(txn, EntityKind::Share, space, "state", Json(std::string(reason))));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return {};
}

Status leave_share(SharedStore& shared, std::string_view space, const SyncRunOptions& run) {
  std::string project_id;
  std::int64_t owner = 0;
  ShareCall call;
  {
    auto store = BRINDO_TRY(lock_store(shared));
    auto stmt = BRINDO_TRY(
        store->conn.prepare_cached("SELECT project_id, owner FROM shares WHERE id = ?1"));
    auto row = BRINDO_TRY(query_row(
        *stmt, {space}, [](const Statement& s) -> Result<std::pair<std::string, std::int64_t>> {
          return std::pair(BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<std::int64_t>(1)));
        }));
    project_id = std::move(row.first);
    owner = row.second;
    call = BRINDO_TRY(share_call(*store));
  }
  if (owner == 1) return fail("You shared this project: stop sharing it instead.");
  {
    auto store = BRINDO_TRY(lock_store(shared));
    auto txn = BRINDO_TRY(begin_quiet_txn(*store, "Leave a shared project"));
    const std::string member = project_id + ":" + person_id(call.settings.secret);
    BRINDO_TRY(set_field(txn, EntityKind::Member, member, "deleted", Json(1)));
    BRINDO_TRY(commit_txn(std::move(txn)));
  }
  BRINDO_TRY(run_sync(shared, with_space_steps(run)));
  SyncClient client = sync_client(call.settings.url, call.settings.secret, call.device, run.agent);
  BRINDO_TRY(leave_space(client, space));
  return end_share_locked(shared, space, "left");
}

Status close_share(SharedStore& shared, std::string_view space, const SyncRunOptions& run) {
  ShareCall call;
  {
    auto store = BRINDO_TRY(lock_store(shared));
    call = BRINDO_TRY(share_call(*store));
  }
  BRINDO_TRY(run_sync(shared, with_space_steps(run)));
  SyncClient client = sync_client(call.settings.url, call.settings.secret, call.device, run.agent);
  BRINDO_TRY(close_space(client, space));
  return end_share_locked(shared, space, "stopped");
}

}  // namespace brindo
