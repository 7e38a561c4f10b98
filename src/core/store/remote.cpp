#include "core/store/remote.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/base/uuid.h"
#include "core/store/bulk_write.h"
#include "core/store/entity.h"
#include "core/store/latest_clocks.h"
#include "core/store/meta_keys.h"
#include "core/store/place_register.h"
#include "core/store/remote_change_text.h"
#include "core/store/txn.h"
#include "core/store/txn_seq.h"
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

// Statements of one batch whose texts depend on the fields written, prepared once per batch.
class BatchStatements {
 public:
  explicit BatchStatements(Connection& conn) : conn_(conn) {}

  Result<Statement*> get(const std::string& sql) {
    auto found = statements_.find(sql);
    if (found == statements_.end())
      found = statements_.emplace(sql, BRINDO_TRY(conn_.prepare(sql))).first;
    return &found->second;
  }

 private:
  Connection& conn_;
  std::unordered_map<std::string, Statement> statements_;
};

// The records of one row that follow one another in a batch, each of another field: their
// clocks are compared with the log in one query, and those that win are written with one read
// and one UPDATE of the row, since a field written does not change what another reads.
struct RowRun {
  EntityKind kind = EntityKind::Task;
  std::span<const RemoteChange> records;
};

bool same_row(const RemoteChange& a, const RemoteChange& b) { return a.e == b.e && a.i == b.i; }

// The run that starts at `at`, a record of a known kind and field.
RowRun run_at(std::span<const RemoteChange> records, std::size_t at) {
  const RemoteChange& first = records[at];
  std::size_t end = at + 1;
  for (; end < records.size(); ++end) {
    const RemoteChange& next = records[end];
    if (!same_row(next, first) || !is_known_change(next)) break;
    const auto taken = records.subspan(at, end - at);
    if (std::any_of(taken.begin(), taken.end(), [&](const auto& r) { return r.f == next.f; }))
      break;
  }
  return RowRun{*parse_entity(first.e), records.subspan(at, end - at)};
}

// The latest clocks of the run's row, from the batch's book when it read them ahead, else from
// the log: of the one field of a run of one record.
Result<FieldClocks> run_clocks(Store& store, BulkWrite& bulk, const RowRun& run) {
  const RemoteChange& first = run.records.front();
  if (bulk.clocks) return bulk.clocks->of(first.e, first.i);
  return read_latest_clocks(
      store, first.e, first.i,
      run.records.size() == 1 ? std::optional<std::string_view>(first.f) : std::nullopt);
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

// One applied record of a run and the value it writes, in normal form.
struct FieldWrite {
  const RemoteChange* record = nullptr;
  Json value;
};

// The value each field of a table takes in a row born with its id alone, learnt from the rows
// a batch creates that way: every column's default is a constant.
using BornValues = std::map<std::pair<EntityKind, std::string>, Json>;

// The row's values of the written fields; none when the row does not exist.
Result<std::optional<std::vector<Json>>> read_old_values(Statement& read, const std::string& id,
                                                         std::size_t count) {
  return query_optional(read, {id}, [&](const Statement& s) {
    std::vector<Json> values;
    values.reserve(count);
    for (std::size_t k = 0; k < count; ++k)
      values.push_back(sql_to_json(s.column_value(static_cast<int>(k))));
    return values;
  });
}

// Creates the row when missing (born deleted), writes the fields and logs each with its old
// value, the record's clock and device, in the records' order. A missing row whose written
// fields all have a known born value is made with its values in one INSERT, which leaves the
// row, its indexes and the log as the birth and the UPDATE would.
Status write_fields(BatchStatements& statements, BornValues& born, EntityKind kind,
                    const std::string& id, const std::vector<FieldWrite>& writes,
                    const std::string& txn_id, bool from_space) {
  const std::string table(entity_table(kind));
  std::string fields, assignments, placeholders;
  for (std::size_t k = 0; k < writes.size(); ++k) {
    const std::string& field = writes[k].record->f;
    const std::string number = std::to_string(k + 1);
    const char* comma = k == 0 ? "" : ", ";
    fields.append(comma).append(field);
    assignments.append(comma).append(field).append(" = ?").append(number);
    placeholders.append(", ?").append(number);
  }
  std::vector<SqlValue> bound;
  bound.reserve(writes.size());
  for (const FieldWrite& write : writes) bound.push_back(json_to_sql(write.value));
  std::vector<SqlArg> args(bound.begin(), bound.end());
  args.emplace_back(id);
  const std::string id_number = std::to_string(writes.size() + 1);

  Statement* read =
      BRINDO_TRY(statements.get("SELECT " + fields + " FROM " + table + " WHERE id = ?1"));
  auto old_values = BRINDO_TRY(read_old_values(*read, id, writes.size()));
  const bool born_known = std::all_of(writes.begin(), writes.end(), [&](const FieldWrite& w) {
    return born.contains({kind, w.record->f});
  });
  if (!old_values && born_known) {
    old_values.emplace();
    for (const FieldWrite& write : writes) old_values->push_back(born.at({kind, write.record->f}));
    Statement* insert =
        BRINDO_TRY(statements.get("INSERT INTO " + table + " (" + fields + ", id) VALUES (" +
                                  placeholders.substr(2) + ", ?" + id_number + ")"));
    BRINDO_TRY(insert->execute(args));
  } else {
    if (!old_values) {
      Statement* create =
          BRINDO_TRY(statements.get("INSERT OR IGNORE INTO " + table + " (id) VALUES (?1)"));
      BRINDO_TRY(create->execute({id}));
      old_values = BRINDO_TRY(read_old_values(*read, id, writes.size()));
      if (!old_values) old_values.emplace(writes.size());
      for (std::size_t k = 0; k < writes.size(); ++k)
        born.emplace(std::pair(kind, writes[k].record->f), (*old_values)[k]);
    }
    Statement* update = BRINDO_TRY(
        statements.get("UPDATE " + table + " SET " + assignments + " WHERE id = ?" + id_number));
    BRINDO_TRY(update->execute(args));
  }

  Statement* log = BRINDO_TRY(statements.get(
      "INSERT INTO changes (txn, hlc, device, entity, entity_id, field, old, new, synced) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"));
  for (std::size_t k = 0; k < writes.size(); ++k) {
    const RemoteChange& record = *writes[k].record;
    BRINDO_TRY(log->execute({txn_id, record.h, record.d, record.e, record.i, record.f,
                             json_compact((*old_values)[k]), json_compact(writes[k].value),
                             from_space ? 0 : 1}));
  }
  return {};
}

// Moves the row's place register with what one run of its records wrote (place_register.h): a
// placement under the record's clock, and the person's "deleted", which an away row keeps aside.
Status note_places(Store& store, EntityKind kind, const std::string& id,
                   const std::vector<FieldWrite>& writes) {
  if (!has_place_register(kind)) return {};
  PlaceUpdate update;
  bool any = false;
  for (const FieldWrite& write : writes) {
    if (write.record->f == place_field(kind)) {
      update.placed = write.record->h;
      any = true;
    } else if (write.record->f == "deleted") {
      update.deleted = write.value;
      any = true;
    }
  }
  if (!any) return {};
  BRINDO_TRY(update_place_register(store, kind, id, update));
  return {};
}

Status write_batch_txn(Store& store, const std::string& txn_id, std::uint64_t applied,
                       bool from_space, const std::string& last_clock) {
  const auto seq = BRINDO_TRY(read_max_txn_seq(store)) + 1;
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
  const std::string text = BRINDO_TRY(row.get<std::string>(5));
  if (auto value = read_compact_value(text)) {
    change.v = std::move(*value);
  } else {
    auto parsed = parse_json(text);
    change.v = parsed ? std::move(*parsed) : Json(nullptr);
  }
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
  const std::uint64_t applied =
      BRINDO_TRY(apply_remote_changes_in_txn(store, records, from_space, refused));
  BRINDO_TRY(batch.commit());
  return applied;
}

Result<std::uint64_t> apply_remote_changes_in_txn(Store& store,
                                                  std::span<const RemoteChange> records,
                                                  bool from_space,
                                                  std::vector<RemoteChange>* refused) {
  BulkWrite bulk = BRINDO_TRY(start_bulk_write(store, records));
  const std::string txn_id = new_uuid();
  std::uint64_t applied = 0;

  BatchStatements statements(store.conn);
  BornValues born;
  std::map<std::pair<EntityKind, std::string>, bool> null_refused;
  for (std::size_t at = 0; at < records.size();) {
    if (!is_known_change(records[at])) {
      BRINDO_TRY(hold(store, records[at], from_space));
      ++at;
      continue;
    }
    const RowRun run = run_at(records, at);
    at += run.records.size();
    const FieldClocks latest = BRINDO_TRY(run_clocks(store, bulk, run));
    std::vector<FieldWrite> writes;
    for (const RemoteChange& record : run.records) {
      merge_clock(store.clock, parse_clock(record.h));
      const auto logged = latest.find(record.f);
      if (logged != latest.end() && logged->second >= record.h) continue;
      Json value = normal_form(record.v);
      if (value.is_null()) {
        const auto key = std::make_pair(run.kind, record.f);
        auto known = null_refused.find(key);
        if (known == null_refused.end())
          known =
              null_refused.emplace(key, BRINDO_TRY(refuses_null(store, run.kind, record.f))).first;
        if (known->second) {
          if (refused != nullptr) refused->push_back(record);
          continue;
        }
      }
      writes.push_back(FieldWrite{&record, std::move(value)});
    }
    if (writes.empty()) continue;
    BRINDO_TRY(write_fields(statements, born, run.kind, run.records.front().i, writes, txn_id,
                            from_space));
    BRINDO_TRY(note_places(store, run.kind, run.records.front().i, writes));
    if (bulk.clocks) {
      FieldClocks& logged = bulk.clocks->of(run.records.front().e, run.records.front().i);
      for (const FieldWrite& write : writes) logged[write.record->f] = write.record->h;
    }
    applied += writes.size();
  }

  BRINDO_TRY(end_bulk_write(store, bulk));

  if (applied > 0)
    BRINDO_TRY(write_batch_txn(store, txn_id, applied, from_space, records.back().h));
  BRINDO_TRY(meta_set(store, meta_key::kHlc, clock_meta_text(store.clock)));
  return applied;
}

}  // namespace brindo
