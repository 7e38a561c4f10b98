#include "core/store/undo.h"

#include <vector>

#include "core/base/json.h"
#include "core/base/stop_check.h"
#include "core/store/entity.h"
#include "core/store/txn.h"
#include "core/store/value.h"

namespace brindo {
namespace {

constexpr std::string_view kUndoPrefix = "Undo ";

constexpr std::string_view kNewestUndoable =
    "SELECT id, label FROM txns "
    "WHERE device = ?1 AND kind IN ('do','redo') AND undone = 0 "
    "ORDER BY seq DESC LIMIT 1";

// A change is written back unless another device changed the same field after it: a remote
// or space batch, or another writer on this file (the window and the assistant each write
// under a device id of their own). The other device's value stands. A later change that left
// the value as it was (the same value under a newer clock, as sync stamps a row's "deleted" 0
// when it enters a shared project) changed nothing: undoing the row's creation still deletes
// it, rather than leave it live with its fields emptied.
constexpr std::string_view kChangesToRevert =
    "SELECT c.entity, c.entity_id, c.field, c.old, EXISTS (SELECT 1 FROM changes l "
    "JOIN txns lt ON lt.id = l.txn "
    "WHERE l.entity = c.entity AND l.entity_id = c.entity_id AND l.field = c.field "
    "AND l.seq > c.seq AND l.old <> l.new "
    "AND (lt.kind IN ('remote', 'space') OR l.device <> ?2)) FROM changes c WHERE c.txn = ?1 "
    "ORDER BY c.seq DESC";

struct OldValue {
  std::string entity;
  std::string entity_id;
  std::string field;
  std::string old;
  bool changed_since = false;  // by another device
};

Result<OldValue> read_old_value(const Statement& s) {
  return OldValue{BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<std::string>(1)),
                  BRINDO_TRY(s.get<std::string>(2)), BRINDO_TRY(s.get<std::string>(3)),
                  BRINDO_TRY(s.get<std::int64_t>(4)) != 0};
}

struct HistoryRow {
  std::string id;
  std::string kind;
  std::string label;
  std::int64_t undone = 0;
};

Result<HistoryRow> read_history_row(const Statement& s) {
  return HistoryRow{BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<std::string>(1)),
                    BRINDO_TRY(s.get<std::string>(2)), BRINDO_TRY(s.get<std::int64_t>(3))};
}

std::string redo_label_of(const std::string& undo_label) {
  if (undo_label.starts_with(kUndoPrefix)) return undo_label.substr(kUndoPrefix.size());
  return undo_label;
}

// The table of a kind whose rows hang on a task, and whether the task is reached "inside".
struct TaskOwner {
  EntityKind kind;
  bool inside;
};

std::optional<TaskOwner> task_owner(std::string_view entity) {
  if (entity == "step") return TaskOwner{EntityKind::Step, true};
  if (entity == "task_context") return TaskOwner{EntityKind::TaskContext, true};
  if (entity == "attachment") return TaskOwner{EntityKind::Attachment, true};
  if (entity == "completion") return TaskOwner{EntityKind::Completion, false};
  return std::nullopt;
}

// The task id a transaction wrote into the row's task_id, when it wrote a non-empty text.
Result<std::optional<std::string>> task_id_written(Store& store, std::string_view txn_id,
                                                   std::string_view row_id) {
  const auto written = BRINDO_TRY(store.conn.query_optional_value<std::string>(
      "SELECT new FROM changes WHERE txn = ?1 AND entity_id = ?2 AND field = 'task_id' LIMIT 1",
      {txn_id, row_id}));
  if (!written) return std::nullopt;
  auto value = parse_json(*written);
  if (!value || !value->is_string()) return std::nullopt;
  auto text = value->get<std::string>();
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

namespace {

// Inside `txn`: writes back the old values of transaction `id` and marks it undone. The
// changes are read here, under the write lock, so another process's later edit is seen.
Status revert_inside(Txn& txn, std::string_view id, const std::stop_token& stop = {}) {
  Store& store = txn.store();
  const auto changes =
      BRINDO_TRY(store.conn.query_rows(kChangesToRevert, {id, txn.device_id()}, read_old_value));
  for (const auto& change : changes) {
    BRINDO_TRY(unless_stopped(stop));
    const EntityKind entity = BRINDO_TRY(parse_entity(change.entity));
    const Json old_value = BRINDO_TRY(parse_json(change.old));
    if (!change.changed_since) {
      BRINDO_TRY(set_field(txn, entity, change.entity_id, change.field, old_value));
      continue;
    }
    // Another device's later change already wrote back the very value this one would: the
    // undo stamps it as its own too, so its clock, not that change's, stands for the field. A
    // row that left a shared project and whose creation is then undone is deleted by a person,
    // not only gone with the project.
    const Json now = BRINDO_TRY(read_field(store.conn, entity, change.entity_id, change.field));
    if (json_equal(normal_form(now), normal_form(old_value)))
      BRINDO_TRY(restamp_field(txn, entity, change.entity_id, change.field));
  }
  BRINDO_TRY(store.conn.execute("UPDATE txns SET undone = 1 WHERE id = ?1", {id}));
  return {};
}

}  // namespace

Status revert_txn(Store& store, std::string_view id, std::string_view label, TxnKind kind) {
  auto txn = BRINDO_TRY(begin_txn(store, label, kind, std::string(id)));
  BRINDO_TRY(revert_inside(txn, id));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return {};
}

Result<std::optional<UndoTarget>> undo_label(Store& store) {
  return store.conn.query_optional(
      kNewestUndoable, {store.device_id}, [](const Statement& s) -> Result<UndoTarget> {
        return UndoTarget{BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<std::string>(1))};
      });
}

// The target is chosen under the write lock too: two processes under one device id (two
// assistant servers) never take back the same action twice. Nothing to undo or redo rolls the
// empty transaction back.
Result<std::optional<std::string>> undo_last(Store& store, const std::stop_token& stop) {
  auto txn = BRINDO_TRY(begin_txn(store, "", TxnKind::Undo));
  const auto target = BRINDO_TRY(undo_label(store));
  if (!target) return std::nullopt;
  txn.relabel(std::string(kUndoPrefix) + target->label);
  txn.set_reverts(target->id);
  BRINDO_TRY(revert_inside(txn, target->id, stop));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return target->label;
}

Result<std::optional<std::string>> redo_last(Store& store, const std::stop_token& stop) {
  auto txn = BRINDO_TRY(begin_txn(store, "", TxnKind::Redo));
  const auto history = BRINDO_TRY(store.conn.query_rows(
      "SELECT id, kind, label, undone FROM txns WHERE device = ?1 ORDER BY seq DESC",
      {store.device_id}, read_history_row));
  for (const auto& row : history) {
    const auto kind = parse_txn_kind(row.kind);
    if (kind == TxnKind::Do) return std::nullopt;
    if (kind != TxnKind::Undo || row.undone == 1) continue;
    std::string label = redo_label_of(row.label);
    txn.relabel(label);
    txn.set_reverts(row.id);
    BRINDO_TRY(revert_inside(txn, row.id, stop));
    BRINDO_TRY(commit_txn(std::move(txn)));
    return label;
  }
  return std::nullopt;
}

Result<WrittenSince> written_since(Store& store, std::int64_t seq) {
  struct Written {
    std::string id;
    std::string kind;
    std::string label;
    std::optional<std::string> reverts;
  };
  const auto rows = BRINDO_TRY(store.conn.query_rows(
      "SELECT id, kind, label, reverts FROM txns WHERE seq > ?1 AND device = ?2 ORDER BY seq DESC",
      {seq, store.device_id}, [](const Statement& s) -> Result<Written> {
        return Written{BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<std::string>(1)),
                       BRINDO_TRY(s.get<std::string>(2)),
                       BRINDO_TRY(s.get<std::optional<std::string>>(3))};
      }));
  WrittenSince out;
  out.wrote = !rows.empty();
  for (const auto& row : rows) {
    const auto kind = parse_txn_kind(row.kind);
    if (!out.undoable && (kind == TxnKind::Do || kind == TxnKind::Redo))
      out.undoable = UndoTarget{row.id, row.label};
    if (!out.undid && kind == TxnKind::Undo && row.reverts) out.undid = row.reverts;
  }
  return out;
}

Result<std::optional<TxnTask>> find_txn_task(Store& store, std::string_view txn_id) {
  struct FirstChange {
    std::string entity;
    std::string entity_id;
  };
  const auto first = BRINDO_TRY(store.conn.query_optional(
      "SELECT entity, entity_id FROM changes WHERE txn = ?1 ORDER BY seq LIMIT 1", {txn_id},
      [](const Statement& s) -> Result<FirstChange> {
        return FirstChange{BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<std::string>(1))};
      }));
  if (!first) return std::nullopt;
  if (first->entity == "task") return TxnTask{first->entity_id, false};

  const auto owner = task_owner(first->entity);
  if (!owner) return std::nullopt;
  if (auto written = BRINDO_TRY(task_id_written(store, txn_id, first->entity_id)))
    return TxnTask{std::move(*written), owner->inside};

  const std::string sql =
      "SELECT task_id FROM " + std::string(entity_table(owner->kind)) + " WHERE id = ?1";
  const auto current =
      BRINDO_TRY(store.conn.query_optional_value<std::string>(sql, {first->entity_id}));
  if (!current || current->empty()) return std::nullopt;
  return TxnTask{*current, owner->inside};
}

}  // namespace brindo
