#include "core/store/undo.h"

#include <vector>

#include "core/base/json.h"
#include "core/base/stop_check.h"
#include "core/store/clock_marks.h"
#include "core/store/entity.h"
#include "core/store/txn.h"

namespace brindo {
namespace {

constexpr std::string_view kUndoPrefix = "Undo ";

constexpr std::string_view kNewestUndoable =
    "SELECT id, label FROM txns "
    "WHERE device = ?1 AND kind IN ('do','redo') AND undone = 0 "
    "ORDER BY seq DESC LIMIT 1";

// A change is written back unless another device changed the same field after it: a remote
// or space batch, or another writer on this file (the window and the assistant each write
// under a device id of their own). The other device's value stands, also when it is the value
// this device had written: that device's change is the newer one. Sync's own words about where
// a row stands are no such change: a departure or an arrival that an earlier build logged, or
// sent through the account, as the row's "deleted" is known by its clock's mark (?3, ?4;
// clock_marks.h), whatever value it wrote.
constexpr std::string_view kChangesToRevert =
    "SELECT c.entity, c.entity_id, c.field, c.old FROM changes c WHERE c.txn = ?1 "
    "AND NOT EXISTS (SELECT 1 FROM changes l JOIN txns lt ON lt.id = l.txn "
    "WHERE l.entity = c.entity AND l.entity_id = c.entity_id AND l.field = c.field "
    "AND l.seq > c.seq AND (lt.kind IN ('remote', 'space') OR l.device <> ?2) "
    "AND l.hlc NOT LIKE ?3 AND l.hlc NOT LIKE ?4) "
    "ORDER BY c.seq DESC";

// The LIKE pattern of a clock text that ends with `mark`.
std::string ending_with(std::string_view mark) { return "%" + std::string(mark); }

struct OldValue {
  std::string entity;
  std::string entity_id;
  std::string field;
  std::string old;
};

Result<OldValue> read_old_value(const Statement& s) {
  return OldValue{BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<std::string>(1)),
                  BRINDO_TRY(s.get<std::string>(2)), BRINDO_TRY(s.get<std::string>(3))};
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
// changes are read here, under the write lock, so another process's later edit is seen. A field
// whose old value already stands writes nothing: no fresh clock of this device claims a field
// whose newest change it may not have seen, and an undo that wrote nothing leaves no undo to
// redo.
Status revert_inside(Txn& txn, std::string_view id, const std::stop_token& stop = {}) {
  Store& store = txn.store();
  const auto changes = BRINDO_TRY(store.conn.query_rows(
      kChangesToRevert,
      {id, txn.device_id(), ending_with(kDepartureMark), ending_with(kArrivalMark)},
      read_old_value));
  for (const auto& change : changes) {
    BRINDO_TRY(unless_stopped(stop));
    const EntityKind entity = BRINDO_TRY(parse_entity(change.entity));
    const Json old_value = BRINDO_TRY(parse_json(change.old));
    BRINDO_TRY(set_field(txn, entity, change.entity_id, change.field, old_value));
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
