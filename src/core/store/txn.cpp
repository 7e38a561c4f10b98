/*
 * Writes field values and their change history in one SQLite transaction, so that both are kept or
 * dropped together. begin_txn takes the write lock and catches up with the stored clock; set_field
 * then compares old and new, updates the value and has log_change tick the clock, add the change
 * row and count it. Inserts run through set_field too, so an undo can write them back field by
 * field. commit_txn looks at that count to decide whether the history gets a row.
 */
#include "core/store/txn.h"

#include "core/base/uuid.h"
#include "core/store/meta_keys.h"
#include "core/store/place_register.h"
#include "core/store/txn_seq.h"
#include "core/store/value.h"

namespace brindo {

namespace {

// Both directions of the name mapping read this table. A kind added to the enum without a pair
// here would be stored as "do" and so be offered to undo.
constexpr std::pair<TxnKind, std::string_view> kTxnKindNames[] = {
    {TxnKind::Do, "do"},       {TxnKind::Undo, "undo"},     {TxnKind::Redo, "redo"},
    {TxnKind::Quiet, "quiet"}, {TxnKind::Remote, "remote"}, {TxnKind::Space, "space"},
};

}  // namespace

std::string_view txn_kind_name(TxnKind kind) {
  for (const auto& [k, name] : kTxnKindNames)
    if (k == kind) return name;
  return "do";
}

std::optional<TxnKind> parse_txn_kind(std::string_view name) {
  for (const auto& [k, n] : kTxnKindNames)
    if (n == name) return k;
  return std::nullopt;
}

Txn::Txn(Store& store, std::string id, std::string label, TxnKind kind,
         std::optional<std::string> reverts)
    : store_(&store),
      id_(std::move(id)),
      label_(std::move(label)),
      kind_(kind),
      reverts_(std::move(reverts)),
      device_id_(store.device_id) {}

// Takes over the duty to roll back: the source's open_ becomes false, so its destructor leaves the
// running transaction alone.
Txn::Txn(Txn&& other) noexcept
    : store_(other.store_),
      id_(std::move(other.id_)),
      label_(std::move(other.label_)),
      kind_(other.kind_),
      reverts_(std::move(other.reverts_)),
      device_id_(std::move(other.device_id_)),
      change_count_(other.change_count_),
      open_(std::exchange(other.open_, false)) {}

Txn::~Txn() {
  // SQLite ends a transaction by itself on some errors, hence the in_transaction test. A
  // destructor has no way to return the rollback's error, so it is dropped.
  if (open_ && store_->conn.in_transaction()) (void)store_->conn.execute_batch("ROLLBACK");
}

Result<Txn> begin_txn(Store& store, std::string_view label, TxnKind kind,
                      std::optional<std::string> reverts) {
  BRINDO_TRY(store.conn.execute_batch("BEGIN IMMEDIATE"));
  // Built only after BEGIN succeeded, so a failed BEGIN rolls back nothing, and before the clock
  // merge, so a failed merge does roll back.
  Txn txn(store, new_uuid(), std::string(label), kind, std::move(reverts));
  // Another process may have written this file since our last transaction.
  BRINDO_TRY(merge_stored_clock(store));
  return txn;
}

Result<Txn> begin_quiet_txn(Store& store, std::string_view label) {
  return begin_txn(store, label, TxnKind::Quiet);
}

namespace {

// The field's value, or nullopt when the row is missing.
Result<std::optional<Json>> read_row_field(Connection& conn, EntityKind kind, std::string_view id,
                                           std::string_view field) {
  // Table and column names cannot be bound as parameters, so they are joined into the text; only
  // the id is bound.
  const std::string sql = "SELECT " + std::string(field) + " FROM " +
                          std::string(entity_table(kind)) + " WHERE id = ?1";
  auto stmt = BRINDO_TRY(conn.prepare_cached(sql));
  const auto value =
      BRINDO_TRY(query_optional(*stmt, {id}, [](const Statement& s) { return s.column_value(0); }));
  if (!value) return std::optional<Json>();
  return std::optional<Json>(sql_to_json(*value));
}

}  // namespace

Result<Json> read_field(Connection& conn, EntityKind kind, std::string_view id,
                        std::string_view field) {
  return BRINDO_TRY(read_row_field(conn, kind, id, field)).value_or(Json(nullptr));
}

Result<Json> get_field(Store& store, EntityKind kind, std::string_view id, std::string_view field) {
  BRINDO_TRY(check_field(kind, field));
  return read_field(store.conn, kind, id, field);
}

namespace {

// Appends one change row of the transaction under a fresh tick of the clock; gives the tick.
Result<std::string> log_change(Txn& txn, EntityKind kind, std::string_view id,
                               std::string_view field, const Json& old_value,
                               const Json& new_normal) {
  Store& store = txn.store();
  const std::string hlc = tick_clock(store.clock, store.now_ms(), txn.device_id());
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "INSERT INTO changes (txn, hlc, device, entity, entity_id, field, old, new) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"));
  BRINDO_TRY(stmt->execute({txn.id(), hlc, txn.device_id(), entity_name(kind), id, field,
                            json_compact(old_value), json_compact(new_normal)}));
  // Counted only once the row is in, as the count decides whether commit_txn writes the txns row.
  txn.count_change();
  return hlc;
}

}  // namespace

Status set_field(Txn& txn, EntityKind kind, std::string_view id, std::string_view field,
                 const Json& value) {
  BRINDO_TRY(check_field(kind, field));
  Store& store = txn.store();
  const Json new_normal = normal_form(value);
  const bool registered = has_place_register(kind);
  // An away row's column shows 1 (place_register.h): the person's "deleted" is kept aside.
  if (registered && field == "deleted") {
    // With 0 kept, writing 0 ends here, while writing 1 changes the kept value and logs 0 to 1;
    // the column stays at 1 in both cases. A normal form that is not an integer is kept as 1.
    if (const auto kept = BRINDO_TRY(kept_deleted(store.conn, kind, id))) {
      if (json_equal(Json(*kept), new_normal)) return {};
      BRINDO_TRY(keep_deleted(store.conn, kind, id,
                              new_normal.is_number_integer() ? new_normal.get<std::int64_t>() : 1));
      BRINDO_TRY(log_change(txn, kind, id, field, Json(*kept), new_normal));
      return {};
    }
  }
  const Json old_value = BRINDO_TRY(read_field(store.conn, kind, id, field));
  const Json old_normal = normal_form(old_value);
  // A missing row reads as null, so setting null on it ends here as a success.
  if (json_equal(old_normal, new_normal)) return {};

  {
    const std::string sql = "UPDATE " + std::string(entity_table(kind)) + " SET " +
                            std::string(field) + " = ?1 WHERE id = ?2";
    auto stmt = BRINDO_TRY(store.conn.prepare_cached(sql));
    const SqlValue bound = json_to_sql(new_normal);
    const auto changed = BRINDO_TRY(stmt->execute({bound, id}));
    // The update comes before log_change, so a missing row fails before the clock ticks or a
    // change row is written.
    if (changed == 0)
      return fail(std::string(entity_name(kind)) + " " + std::string(id) + " does not exist");
  }

  // The place register gets the same tick as the change row, so the two agree on when the row
  // moved.
  const std::string hlc = BRINDO_TRY(log_change(txn, kind, id, field, old_value, new_normal));
  if (registered && field == place_field(kind))
    BRINDO_TRY(update_place_register(store, kind, id, PlaceUpdate{hlc, {}, {}}));
  return {};
}

Status insert_row_with_id(Txn& txn, EntityKind kind, std::string_view id,
                          const FieldValues& fields) {
  {
    // An existing row is left as it is, and the fields below become ordinary changes to it.
    const std::string sql =
        "INSERT OR IGNORE INTO " + std::string(entity_table(kind)) + " (id) VALUES (?1)";
    auto stmt = BRINDO_TRY(txn.store().conn.prepare_cached(sql));
    BRINDO_TRY(stmt->execute({id}));
  }
  bool has_created_at = false;
  for (const auto& [field, value] : fields) has_created_at |= field == "created_at";
  if (!has_created_at)
    BRINDO_TRY(set_field(txn, kind, id, "created_at", txn.store().now_rfc3339()));
  for (const auto& [field, value] : fields) BRINDO_TRY(set_field(txn, kind, id, field, value));
  // Last, so it overrides a "deleted" given in the fields. For a new row this logs 1 to 0, and an
  // undo, which goes backwards, deletes the row first.
  return set_field(txn, kind, id, "deleted", 0);
}

Result<std::string> insert_row(Txn& txn, EntityKind kind, const FieldValues& fields) {
  std::string id = new_uuid();
  BRINDO_TRY(insert_row_with_id(txn, kind, id, fields));
  return id;
}

namespace {

Status write_txn_row(Txn& txn) {
  Store& store = txn.store();
  // The write lock held since begin_txn keeps another process from taking the same number.
  const auto seq = BRINDO_TRY(read_max_txn_seq(store)) + 1;
  BRINDO_TRY(
      store.conn.execute("INSERT INTO txns (id, seq, label, kind, reverts, device, hlc) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                         {txn.id(), seq, txn.label(), txn_kind_name(txn.kind()), txn.reverts(),
                          txn.device_id(), clock_text(store.clock, txn.device_id())}));
  BRINDO_TRY(
      store.conn.execute("INSERT INTO meta(key, value) VALUES (?1, ?2) "
                         "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                         {meta_key::kHlc, clock_meta_text(store.clock)}));
  return {};
}

}  // namespace

Result<std::string> commit_txn(Txn&& txn_in) {
  // Owned here, so an early return rolls back through the destructor.
  Txn txn(std::move(txn_in));
  if (txn.change_count() > 0) BRINDO_TRY(write_txn_row(txn));
  BRINDO_TRY(txn.store().conn.execute_batch("COMMIT"));
  // Cleared only after COMMIT succeeded; until then the destructor still rolls back.
  txn.open_ = false;
  return txn.id();
}

}  // namespace brindo
