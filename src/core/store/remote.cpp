#include "core/store/remote.h"

#include <optional>
#include <string>

#include "core/base/uuid.h"
#include "core/store/entity.h"
#include "core/store/meta_keys.h"
#include "core/store/txn.h"
#include "core/store/value.h"

namespace brindo {
namespace {

// Rolls back the batch's transaction unless it was committed.
class BatchGuard {
 public:
  explicit BatchGuard(Connection& conn) : conn_(conn) {}
  BatchGuard(const BatchGuard&) = delete;
  BatchGuard& operator=(const BatchGuard&) = delete;
  ~BatchGuard() {
    if (!committed_ && conn_.in_transaction()) (void)conn_.execute_batch("ROLLBACK");
  }
  [[nodiscard]] Status commit() {
    BRINDO_TRY(conn_.execute_batch("COMMIT"));
    committed_ = true;
    return {};
  }

 private:
  Connection& conn_;
  bool committed_ = false;
};

Status hold(Store& store, const RemoteChange& record, bool from_space) {
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "INSERT OR IGNORE INTO held_changes (hlc, device, entity, entity_id, field, value, "
      "from_space) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
  BRINDO_TRY(stmt->execute({record.h, record.d, record.e, record.i, record.f,
                            json_compact(record.v), from_space ? 1 : 0}));
  return {};
}

// True when the field already logged a change at or after the record's clock text. Clock
// texts compare byte by byte as unsigned, which is how std::string and SQLite's MAX order them.
Result<bool> is_outdated(Store& store, const RemoteChange& record) {
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "SELECT MAX(hlc) FROM changes WHERE entity = ?1 AND entity_id = ?2 AND field = ?3"));
  const auto latest =
      BRINDO_TRY(query_row(*stmt, {record.e, record.i, record.f}, [](const Statement& s) {
        return s.get<std::optional<std::string>>(0);
      }));
  return latest && *latest >= record.h;
}

// True when the column cannot hold SQL NULL: such a change could only fail the whole batch.
Result<bool> refuses_null(Store& store, EntityKind kind, std::string_view field) {
  auto stmt = BRINDO_TRY(
      store.conn.prepare_cached("SELECT \"notnull\" FROM pragma_table_info(?1) WHERE name = ?2"));
  const auto notnull =
      BRINDO_TRY(query_optional(*stmt, {entity_table(kind), field},
                                [](const Statement& s) { return s.get<std::int64_t>(0); }));
  return notnull.value_or(0) != 0;
}

Status write_record(Store& store, EntityKind kind, const RemoteChange& record,
                    const std::string& txn_id, bool from_space) {
  const std::string table(entity_table(kind));
  {
    auto stmt = BRINDO_TRY(
        store.conn.prepare_cached("INSERT OR IGNORE INTO " + table + " (id) VALUES (?1)"));
    BRINDO_TRY(stmt->execute({record.i}));
  }
  const Json old_value = BRINDO_TRY(read_field(store.conn, kind, record.i, record.f));
  const Json new_value = normal_form(record.v);
  {
    auto stmt = BRINDO_TRY(
        store.conn.prepare_cached("UPDATE " + table + " SET " + record.f + " = ?1 WHERE id = ?2"));
    const SqlValue bound = json_to_sql(new_value);
    BRINDO_TRY(stmt->execute({bound, record.i}));
  }
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "INSERT INTO changes (txn, hlc, device, entity, entity_id, field, old, new, synced) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"));
  BRINDO_TRY(stmt->execute({txn_id, record.h, record.d, record.e, record.i, record.f,
                            json_compact(old_value), json_compact(new_value), from_space ? 0 : 1}));
  return {};
}

Status write_batch_txn(Store& store, const std::string& txn_id, std::uint64_t applied,
                       bool from_space, const std::string& last_clock) {
  const auto seq = BRINDO_TRY(
      store.conn.query_value<std::int64_t>("SELECT COALESCE(MAX(seq), 0) + 1 FROM txns"));
  const std::string label = "Synced " + std::to_string(applied) + " changes";
  BRINDO_TRY(store.conn.execute(
      "INSERT INTO txns (id, seq, label, kind, reverts, device, hlc) "
      "VALUES (?1, ?2, ?3, ?4, NULL, 'remote', ?5)",
      {txn_id, seq, label, txn_kind_name(from_space ? TxnKind::Space : TxnKind::Remote),
       last_clock}));
  return {};
}

}  // namespace

Result<RemoteChange> read_change_row(const Statement& row) {
  RemoteChange change;
  change.h = BRINDO_TRY(row.get<std::string>(0));
  change.d = BRINDO_TRY(row.get<std::string>(1));
  change.e = BRINDO_TRY(row.get<std::string>(2));
  change.i = BRINDO_TRY(row.get<std::string>(3));
  change.f = BRINDO_TRY(row.get<std::string>(4));
  auto value = parse_json(BRINDO_TRY(row.get<std::string>(5)));
  change.v = value ? std::move(*value) : Json(nullptr);
  return change;
}

bool is_known_change(const RemoteChange& change) {
  auto kind = parse_entity(change.e);
  return kind && check_field(*kind, change.f);
}

Result<std::uint64_t> apply_remote_changes(Store& store, std::span<const RemoteChange> records,
                                           bool from_space, std::vector<RemoteChange>* refused) {
  BRINDO_TRY(store.conn.execute_batch("BEGIN IMMEDIATE"));
  BatchGuard batch(store.conn);
  BRINDO_TRY(merge_stored_clock(store));
  const std::string txn_id = new_uuid();
  std::uint64_t applied = 0;

  for (const auto& record : records) {
    if (!is_known_change(record)) {
      BRINDO_TRY(hold(store, record, from_space));
      continue;
    }
    const EntityKind kind = *parse_entity(record.e);
    merge_clock(store.clock, parse_clock(record.h));
    if (BRINDO_TRY(is_outdated(store, record))) continue;
    if (normal_form(record.v).is_null() && BRINDO_TRY(refuses_null(store, kind, record.f))) {
      if (refused != nullptr) refused->push_back(record);
      continue;
    }
    BRINDO_TRY(write_record(store, kind, record, txn_id, from_space));
    ++applied;
  }

  if (applied > 0)
    BRINDO_TRY(write_batch_txn(store, txn_id, applied, from_space, records.back().h));
  BRINDO_TRY(meta_set(store, meta_key::kHlc, clock_meta_text(store.clock)));
  BRINDO_TRY(batch.commit());
  return applied;
}

}  // namespace brindo
