#include "sync/outgoing_changes.h"

#include <algorithm>
#include <span>
#include <unordered_set>

#include "core/base/json.h"
#include "core/store/clock_marks.h"
#include "core/store/remote.h"
#include "core/store/txn.h"
#include "core/store/unsynced.h"
#include "sync/file_marks.h"
#include "sync/send_facts.h"
#include "sync/space_memory.h"

namespace brindo {
namespace {

constexpr std::string_view kNewestOfRow =
    "SELECT c.hlc, c.device, c.field, c.new FROM changes c\n"
    "  JOIN (SELECT field, MAX(seq) AS seq FROM changes WHERE entity = ?1 AND entity_id = ?2 GROUP "
    "BY field) l\n"
    "  ON l.seq = c.seq\n"
    "  ORDER BY c.seq";

Json value_of(const std::string& text) {
  auto parsed = parse_json(text);
  return parsed ? std::move(*parsed) : Json();
}

std::string row_hash_key(std::string_view entity, std::string_view id) {
  std::string key(entity);
  key += '\0';
  key += id;
  return key;
}

// The newest stored change of every non-private field of a row entering a space.
Status append_whole_row(Store& store, const RowKey& row, std::vector<RemoteChange>& out) {
  const EntityKind kind = BRINDO_TRY(parse_entity(row.entity));
  const std::string name(entity_name(kind));
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(kNewestOfRow));
  auto fields = BRINDO_TRY(
      query_rows(*stmt, {name, row.entity_id}, [&](const Statement& s) -> Result<RemoteChange> {
        RemoteChange c;
        c.h = BRINDO_TRY(s.get<std::string>(0));
        c.d = BRINDO_TRY(s.get<std::string>(1));
        c.e = name;
        c.i = row.entity_id;
        c.f = BRINDO_TRY(s.get<std::string>(2));
        c.v = value_of(BRINDO_TRY(s.get<std::string>(3)));
        return c;
      }));
  for (RemoteChange& c : fields)
    if (!is_private_field(kind, c.f)) out.push_back(std::move(c));
  return {};
}

// A row entering a space by a move (or with its task) has its "deleted" 0 sent again under its
// place's clock with the arrival mark, after its own (send_facts.h): a member that read an older
// departure of it, or a peer that takes this for its "deleted", takes it back, while a member of
// this build takes it for a placement and keeps the person's "deleted" the row's own change says.
Status stamp_arrival(Store& store, SendFactsReader& facts, const RowKey& row,
                     std::vector<RemoteChange>& changes) {
  const auto clock = arrival_clock(BRINDO_TRY(facts.read(row)));
  if (!clock) return {};
  changes.push_back(
      RemoteChange{*clock, store.device_id, row.entity, row.entity_id, "deleted", Json(0)});
  return {};
}

// The rows of the project recorded as held by the space whose place or "deleted" this device
// changed since its last acknowledged push (a move into the project, a deletion taken back),
// with what hangs under such a task: they go whole, whatever this device believes the space
// holds, until a push of them is acknowledged. A departure the space stored but whose reply was
// lost, or a place this device took from the space's page, would otherwise leave members
// without the row.
Result<RowSet> put_in_here(Store& store, const RowSet& rows, const RowSet& recorded,
                           const std::vector<RemoteChange>& account,
                           const std::vector<bool>& from_space) {
  RowSet out;
  for (std::size_t at = 0; at < account.size(); ++at) {
    const RemoteChange& c = account[at];
    const auto kind = parse_entity(c.e);
    if (!kind) continue;
    const bool place =
        ((*kind == EntityKind::Task || *kind == EntityKind::Member) && c.f == "project_id") ||
        (is_task_child(*kind) && c.f == "task_id") || c.f == "deleted";
    const RowKey row{c.e, c.i};
    if (from_space[at] || !place || !rows.contains(row) || !recorded.contains(row)) continue;
    out.insert(row);
    if (*kind != EntityKind::Task) continue;
    for (RowKey& child : BRINDO_TRY(task_children(store, c.i, false)))
      if (rows.contains(child)) out.insert(std::move(child));
  }
  return out;
}

// A step, completion or attachment that leaves because its task did (moved out, or deleted)
// says nothing of its own: the task's departure takes it along, and it comes back with the
// task. One a person deleted in the project, or one moved under a task elsewhere, leaves by its
// own word.
Result<bool> leaves_with_its_task(Store& store, const RowKey& row, const RowSet& rows,
                                  std::string_view departure) {
  const auto kind = parse_entity(row.entity);
  if (!kind || !is_task_child(*kind)) return false;
  if (split_mark(departure).mark == ClockMark::Deletion) return false;
  const Json task = BRINDO_TRY(read_field(store.conn, *kind, row.entity_id, "task_id"));
  return task.is_string() && !task.get_ref<const std::string&>().empty() &&
         !rows.contains(RowKey{"task", task.get<std::string>()});
}

// A step, completion or attachment that leaves hanging under no task (the taking back of its
// adding) sends that change of its "task_id" before its departure: a member's later restore of
// it then leaves it under no task there too, as here.
Status append_taken_off(Store& store, const RowKey& row, std::vector<RemoteChange>& out) {
  const auto kind = parse_entity(row.entity);
  if (!kind || !is_task_child(*kind)) return {};
  const Json task = BRINDO_TRY(read_field(store.conn, *kind, row.entity_id, "task_id"));
  if (task.is_string() && !task.get_ref<const std::string&>().empty()) return {};
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "SELECT hlc, device, new FROM changes WHERE entity = ?1 AND entity_id = ?2 "
      "AND field = 'task_id' ORDER BY seq DESC LIMIT 1"));
  auto change = BRINDO_TRY(query_optional(
      *stmt, {row.entity, row.entity_id}, [&](const Statement& s) -> Result<RemoteChange> {
        return RemoteChange{BRINDO_TRY(s.get<std::string>(0)),
                            BRINDO_TRY(s.get<std::string>(1)),
                            row.entity,
                            row.entity_id,
                            "task_id",
                            value_of(BRINDO_TRY(s.get<std::string>(2)))};
      }));
  if (change) out.push_back(std::move(*change));
  return {};
}

// The tasks and members this device moved out of the share's project since its last push, and
// the steps, completions and attachments it took off a task of the project: the space may hold
// them though this device never sent them there (a member brought back a row this device had
// taken out, or deleted, before it read that; a database put back from a copy older than its
// push), so their departure goes.
Result<RowSet> moved_out_unsent(Store& store, const ActiveShare& share, const RowSet& rows,
                                std::int64_t max_seq) {
  RowSet out;
  if (max_seq < 1) return out;
  // Both read through the index of unsynced changes, not every change of the kinds named.
  auto taken = BRINDO_TRY(store.conn.prepare_cached(
      "SELECT c.entity, c.entity_id, c.old FROM changes c INDEXED BY changes_unsynced "
      "JOIN txns t ON t.id = c.txn WHERE c.synced = 0 AND c.seq <= ?1 AND c.field = 'task_id' "
      "AND c.entity IN ('step', 'completion', 'attachment') AND t.kind <> 'space'"));
  BRINDO_TRY(query_each(*taken, {max_seq}, [&](const Statement& s) -> Status {
    const Json task = value_of(BRINDO_TRY(s.get<std::string>(2)));
    if (task.is_string() && rows.contains(RowKey{"task", task.get<std::string>()}))
      out.insert(RowKey{BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<std::string>(1))});
    return {};
  }));
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "SELECT c.entity, c.entity_id FROM changes c INDEXED BY changes_unsynced "
      "JOIN txns t ON t.id = c.txn "
      "WHERE c.synced = 0 AND c.seq <= ?2 AND c.field = 'project_id' AND c.old = ?1 "
      "AND c.entity IN ('task', 'member') AND t.kind <> 'space'"));
  const auto moved = BRINDO_TRY(query_rows(
      *stmt, {json_compact(Json(share.project_id)), max_seq},
      [](const Statement& s) -> Result<RowKey> {
        return RowKey{BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<std::string>(1))};
      }));
  out.insert(moved.begin(), moved.end());
  return out;
}

// The steps, completions and attachments a person deleted under the tasks entering the space
// that it is not known to hold: a member may hold one from before its task left (or read it so
// from the space's log), and it would come back with the task. Their deletion goes along.
Result<std::vector<RowKey>> deleted_under_entering(Store& store,
                                                   const std::vector<RowKey>& entering,
                                                   const RowSet& recorded) {
  std::vector<RowKey> out;
  for (const RowKey& row : entering) {
    if (row.entity != "task") continue;
    for (RowKey& child : BRINDO_TRY(task_children(store, row.entity_id, true)))
      if (!recorded.contains(child)) out.push_back(std::move(child));
  }
  return out;
}

// `from_space` tells, change by change of `account`, those that came from a space: they are
// never sent to one as a changed field.
Result<std::optional<ShareBatch>> share_batch(Store& store, const ActiveShare& share,
                                              const std::vector<RemoteChange>& account,
                                              const std::vector<bool>& from_space,
                                              std::int64_t max_seq, std::string_view person_id) {
  const RowSet rows = BRINDO_TRY(shared_project_rows(store, share.project_id));
  auto stmt = BRINDO_TRY(
      store.conn.prepare_cached("SELECT entity, entity_id FROM space_rows WHERE space = ?1"));
  const auto recorded_list =
      BRINDO_TRY(query_rows(*stmt, {share.id}, [](const Statement& s) -> Result<RowKey> {
        return RowKey{BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<std::string>(1))};
      }));
  const RowSet recorded(recorded_list.begin(), recorded_list.end());

  ShareBatch batch;
  batch.space = share.id;
  const RowSet moved_in = BRINDO_TRY(put_in_here(store, rows, recorded, account, from_space));
  for (const RowKey& row : rows)
    if (!recorded.contains(row) || moved_in.contains(row)) batch.entering.push_back(row);
  for (const RowKey& row : recorded)
    if (!rows.contains(row)) batch.leaving.push_back(row);
  // A row sent in a push whose answer was lost may be in the space: when it left the project
  // since, its departure goes.
  RowSet maybe_sent = BRINDO_TRY(rows_maybe_sent(store, share.id));
  for (const RowKey& row : BRINDO_TRY(moved_out_unsent(store, share, rows, max_seq)))
    maybe_sent.insert(row);
  for (const RowKey& row : maybe_sent)
    if (!rows.contains(row) && !recorded.contains(row)) batch.leaving.push_back(row);

  // Nothing below writes to the store: the facts of rows read for one row hold for the next.
  SendFactsReader facts(store, share.project_id);
  for (const RowKey& row : batch.entering) {
    BRINDO_TRY(append_whole_row(store, row, batch.changes));
    BRINDO_TRY(stamp_arrival(store, facts, row, batch.changes));
  }

  std::unordered_set<std::string> entering;
  for (const RowKey& row : batch.entering) entering.insert(row_hash_key(row.entity, row.entity_id));
  for (std::size_t at = 0; at < account.size(); ++at) {
    if (from_space[at]) continue;
    const RemoteChange& c = account[at];
    auto kind = parse_entity(c.e);
    if (!kind) continue;
    if (!rows.contains(RowKey{c.e, c.i})) continue;
    if (entering.contains(row_hash_key(c.e, c.i))) continue;
    if (is_private_field(*kind, c.f)) continue;
    batch.changes.push_back(c);
  }

  for (const RowKey& row : batch.leaving) {
    auto clock = BRINDO_TRY(facts.departure(row));
    if (!clock || BRINDO_TRY(leaves_with_its_task(store, row, rows, *clock))) continue;
    BRINDO_TRY(append_taken_off(store, row, batch.changes));
    batch.changes.push_back(RemoteChange{std::move(*clock), store.device_id, row.entity,
                                         row.entity_id, kOutField, Json(std::string(person_id))});
  }

  for (const RowKey& row : BRINDO_TRY(deleted_under_entering(store, batch.entering, recorded))) {
    auto clock = BRINDO_TRY(facts.departure(row));
    if (!clock || split_mark(*clock).mark != ClockMark::Deletion) continue;
    batch.changes.push_back(RemoteChange{std::move(*clock), store.device_id, row.entity,
                                         row.entity_id, kOutField, Json(std::string(person_id))});
  }

  if (batch.changes.empty() && batch.entering.empty()) return std::optional<ShareBatch>();
  return std::optional<ShareBatch>(std::move(batch));
}

}  // namespace

Status send_rows_again(Store& store, const RowSet& rows) {
  for (const ActiveShare& share : BRINDO_TRY(active_shares(store))) {
    // Only rows of the project: one that left it stays recorded, so that its departure goes.
    const RowSet in_project = BRINDO_TRY(shared_project_rows(store, share.project_id));
    for (const RowKey& row : rows)
      if (in_project.contains(row)) BRINDO_TRY(send_whole_again(store, share.id, row));
  }
  return {};
}

Result<bool> shares_out_of_step(Store& store) {
  auto stmt = BRINDO_TRY(
      store.conn.prepare_cached("SELECT entity, entity_id FROM space_rows WHERE space = ?1"));
  for (const ActiveShare& share : BRINDO_TRY(active_shares(store))) {
    const RowSet rows = BRINDO_TRY(shared_project_rows(store, share.project_id));
    const auto recorded =
        BRINDO_TRY(query_rows(*stmt, {share.id}, [](const Statement& s) -> Result<RowKey> {
          return RowKey{BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<std::string>(1))};
        }));
    if (RowSet(recorded.begin(), recorded.end()) != rows) return true;
  }
  return false;
}

Result<OutgoingChanges> collect_outgoing_changes(Store& store, std::string_view person_id) {
  OutgoingChanges out;
  std::vector<bool> from_space;
  if (const auto max = BRINDO_TRY(max_unsynced_seq(store))) {
    auto newest = BRINDO_TRY(newest_unsynced(store, *max));
    out.max_seq = *max;
    out.account.reserve(newest.size());
    from_space.reserve(newest.size());
    for (UnsyncedChange& c : newest) {
      out.account.push_back(std::move(c.change));
      from_space.push_back(c.from_space);
    }
  }
  const std::vector<ActiveShare> shares = BRINDO_TRY(active_shares(store));
  for (const ActiveShare& share : shares) {
    auto batch =
        BRINDO_TRY(share_batch(store, share, out.account, from_space, out.max_seq, person_id));
    if (batch) out.shares.push_back(std::move(*batch));
  }
  return out;
}

Status mark_changes_synced(Store& store, const OutgoingChanges& outgoing) {
  if (outgoing.max_seq >= 1) {
    auto stmt = BRINDO_TRY(
        store.conn.prepare_cached("UPDATE changes SET synced = 1 WHERE synced = 0 AND seq <= ?1"));
    BRINDO_TRY(stmt->execute({outgoing.max_seq}));
  }
  for (const ShareBatch& batch : outgoing.shares) {
    for (const RowKey& row : batch.entering) {
      BRINDO_TRY(record_space_row(store, batch.space, row));
      // The space may lack the file of a row that enters it, whatever it held before.
      if (row.entity == "attachment") BRINDO_TRY(rearm_file_upload(store, batch.space, row));
    }
    for (const RowKey& row : batch.leaving) {
      BRINDO_TRY(forget_space_row(store, batch.space, row));
      BRINDO_TRY(rearm_file_upload(store, batch.space, row));
    }
    BRINDO_TRY(forget_rows_sent(store, batch.space, batch.entering));
    BRINDO_TRY(forget_rows_sent(store, batch.space, batch.leaving));
  }
  return {};
}

}  // namespace brindo
