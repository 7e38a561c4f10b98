/*
 * Ends shares on this device and applies the effects of a share ending or resuming to its
 * project's rows. leave_share and close_share copy what they need under a short lock, sync, ask
 * the server, and then write the ended state, so a failed request stops them before that write.
 * Both state writers, end_share and end_share_refused, take a snapshot of all share states, write
 * the new state, and pass the snapshot to follow_share_states, which acts on the difference before
 * the commit. The snapshot has to come before the write, or the change goes unnoticed.
 */
#include "sync/share_end.h"

#include <algorithm>
#include <span>

#include "core/store/clock_marks.h"
#include "core/store/latest_clocks.h"
#include "core/store/place_register.h"
#include "core/store/remote.h"
#include "core/store/txn.h"
#include "sync/share_join.h"
#include "sync/share_lookup.h"
#include "sync/share_requests.h"
#include "sync/shared_spaces.h"
#include "sync/sync_client.h"

namespace brindo {
namespace {

// A copy of what a request needs, taken under the store lock so that the client can be built and
// used after the lock is released.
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

// The rows of the project that hold a departure read from a share: its tasks and members, and
// the steps, completions and attachments of its tasks.
Result<std::vector<std::pair<EntityKind, std::string>>> rows_with_departures(
    Store& store, std::string_view project) {
  // Deletion is not filtered here, so rows of deleted tasks are found too.
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "SELECT r.entity, r.entity_id FROM row_places r WHERE r.left IS NOT NULL AND ("
      "(r.entity = 'task' AND r.entity_id IN (SELECT id FROM tasks WHERE project_id = ?1)) OR "
      "(r.entity = 'member' AND r.entity_id IN (SELECT id FROM members WHERE project_id = ?1)) "
      "OR (r.entity IN ('step', 'completion', 'attachment') AND r.entity_id IN ("
      "SELECT x.id FROM steps x JOIN tasks t ON t.id = x.task_id WHERE t.project_id = ?1 "
      "UNION ALL SELECT x.id FROM completions x JOIN tasks t ON t.id = x.task_id "
      "WHERE t.project_id = ?1 UNION ALL SELECT x.id FROM attachments x "
      "JOIN tasks t ON t.id = x.task_id WHERE t.project_id = ?1)))"));
  const auto rows = BRINDO_TRY(query_rows(
      *stmt, {project}, [](const Statement& s) -> Result<std::pair<std::string, std::string>> {
        return std::pair(BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<std::string>(1)));
      }));
  std::vector<std::pair<EntityKind, std::string>> out;
  // An entity name that parse_entity does not know is skipped, not an error.
  for (const auto& [entity, id] : rows)
    if (const auto kind = parse_entity(entity)) out.emplace_back(*kind, id);
  return out;
}

// Departures read from other spaces stay: the account is still in those, and its devices all
// read them.
Status forget_project_departures(Store& store, std::string_view project, std::string_view space) {
  // The rows are found by project alone, whatever space their departure came from; passing `space`
  // on is what spares the others.
  for (const auto& [kind, id] : BRINDO_TRY(rows_with_departures(store, project)))
    BRINDO_TRY(forget_departures(store, kind, id, space));
  return {};
}

}  // namespace

Result<ShareStates> read_share_states(Store& store) {
  // The two flags cannot both be set: a live row in 'stopped' gives 0 for each, and so does a
  // deleted row whatever its state.
  auto stmt =
      BRINDO_TRY(store.conn.prepare_cached("SELECT id, project_id, deleted = 0 AND state = 'on', "
                                           "deleted = 0 AND state = 'left' FROM shares"));
  ShareStates out;
  BRINDO_TRY(query_rows(*stmt, {}, [&](const Statement& s) -> Result<int> {
    out[BRINDO_TRY(s.get<std::string>(0))] =
        ShareState{BRINDO_TRY(s.get<std::string>(1)), BRINDO_TRY(s.get<std::int64_t>(2)) != 0,
                   BRINDO_TRY(s.get<std::int64_t>(3)) != 0};
    return 0;
  }));
  return out;
}

Status follow_share_states(Store& store, const ShareStates& before) {
  for (const auto& [space, now] : BRINDO_TRY(read_share_states(store))) {
    const auto was = before.find(space);
    // A share with no earlier state is skipped; record_join resets the space itself for a share it
    // writes.
    if (was == before.end()) continue;
    // Only the step from on to left clears departures; on to stopped does nothing here.
    if (was->second.on && now.left)
      BRINDO_TRY(forget_project_departures(store, now.project_id, space));
    // Covers a return from left, stopped or deleted. A share that was on before and still is keeps
    // its read position.
    if (!was->second.on && now.on) BRINDO_TRY(start_space_again(store, space, now.project_id));
  }
  return {};
}

Status end_share_refused(Store& store, std::string_view space, std::string_view reason) {
  const ShareStates before = BRINDO_TRY(read_share_states(store));
  auto txn = BRINDO_TRY(begin_quiet_txn(store, "Shared project ended"));
  // Returning here leaves the transaction with nothing written, so meeting the same refusal again
  // does not log the state again.
  if (BRINDO_TRY(read_field(store.conn, EntityKind::Share, space, "state")) == Json(reason))
    return {};
  std::string known;
  // Finds the newest clock over the share row's fields, compared as text. split_mark takes off any
  // mark first, so that the new change carries just the departure mark added below.
  for (const auto& [field, clock] :
       BRINDO_TRY(read_latest_clocks(store, "share", space, std::nullopt)))
    known = std::max(known, std::string(split_mark(clock).base));
  if (known.empty()) {
    BRINDO_TRY(set_field(txn, EntityKind::Share, space, "state", Json(std::string(reason))));
  } else {
    // set_field is given no clock, so the state goes in as a remote change, which can carry the
    // chosen one.
    const RemoteChange ended{with_mark(known, ClockMark::Departure),
                             store.device_id,
                             "share",
                             std::string(space),
                             "state",
                             Json(std::string(reason))};
    BRINDO_TRY(apply_remote_changes_in_txn(store, std::span(&ended, 1), true));
  }
  BRINDO_TRY(follow_share_states(store, before));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return {};
}

Status end_share(Store& store, std::string_view space, std::string_view reason) {
  const ShareStates before = BRINDO_TRY(read_share_states(store));
  auto txn = BRINDO_TRY(begin_quiet_txn(store, "Shared project ended"));
  BRINDO_TRY(set_field(txn, EntityKind::Share, space, "state", Json(std::string(reason))));
  // Still inside the transaction, so that the new state and its effects on the rows are committed
  // together.
  BRINDO_TRY(follow_share_states(store, before));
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
    // The same id that record_join gives the member row: project "p1" and person "ab" make
    // "p1:ab".
    const std::string member = project_id + ":" + person_id(call.settings.secret);
    BRINDO_TRY(set_field(txn, EntityKind::Member, member, "deleted", Json(1)));
    BRINDO_TRY(commit_txn(std::move(txn)));
  }
  // Must come before leave_space: the deletion just written has to reach the space while this
  // account can still send to it.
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
  // Syncing first lets changes made here reach the other members before the space closes.
  BRINDO_TRY(run_sync(shared, with_space_steps(run)));
  SyncClient client = sync_client(call.settings.url, call.settings.secret, call.device, run.agent);
  BRINDO_TRY(close_space(client, space));
  return end_share_locked(shared, space, "stopped");
}

}  // namespace brindo
