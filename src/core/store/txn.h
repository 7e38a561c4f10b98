#pragma once
// Write transactions of field changes. Every write to an entity table goes through here: each
// field that really changes leaves one `changes` row (old and new value as JSON text, a clock
// tick, the device id), and a commit that changed anything leaves one `txns` row and the clock
// in `meta` `hlc`.
//
// Calling order: begin_txn (or begin_quiet_txn), any number of insert_row, insert_row_with_id
// and set_field, then commit_txn; releasing the Txn without committing rolls everything back
// (clock ticks made meanwhile stay in the store's clock). After an error inside, release it.
//
// A Txn borrows its Store for its whole life: nothing else may use the store's clock meanwhile,
// and queries on the store's connection see the uncommitted changes.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/store/entity.h"
#include "core/store/store.h"

namespace brindo {

// Transaction kinds: a change of this device's user (do), its taking back (undo) and doing
// again (redo), bookkeeping never offered to undo (quiet), changes of the account's other
// devices (remote) and of a shared space (space).
enum class TxnKind { Do, Undo, Redo, Quiet, Remote, Space };

// The kind as the `txns` table keeps it: "do", "undo", "redo", "quiet", "remote", "space".
std::string_view txn_kind_name(TxnKind kind);
// The kind of that stored name, compared exactly; nullopt for any other text.
std::optional<TxnKind> parse_txn_kind(std::string_view name);

// (field name, value) pairs, written in their order.
using FieldValues = std::vector<std::pair<std::string, Json>>;

class Txn {
 public:
  Txn(Txn&& other) noexcept;
  Txn& operator=(Txn&&) = delete;
  Txn(const Txn&) = delete;
  Txn& operator=(const Txn&) = delete;
  // Rolls back when not committed.
  ~Txn();

  const std::string& id() const { return id_; }
  const std::string& label() const { return label_; }
  TxnKind kind() const { return kind_; }
  const std::optional<std::string>& reverts() const { return reverts_; }
  const std::string& device_id() const { return device_id_; }
  int change_count() const { return change_count_; }
  Store& store() const { return *store_; }

  // For writers that log a change row of their own (remote changes): counts it, so that the
  // commit writes the `txns` row.
  void count_change() { ++change_count_; }

  // Name the transaction once reads made under its write lock have decided what it does.
  void relabel(std::string label) { label_ = std::move(label); }
  void set_reverts(std::string id) { reverts_ = std::move(id); }

 private:
  Txn(Store& store, std::string id, std::string label, TxnKind kind,
      std::optional<std::string> reverts);
  friend Result<Txn> begin_txn(Store&, std::string_view, TxnKind, std::optional<std::string>);
  friend Result<std::string> commit_txn(Txn&&);

  Store* store_;
  std::string id_;
  std::string label_;
  TxnKind kind_;
  std::optional<std::string> reverts_;
  std::string device_id_;
  int change_count_ = 0;
  bool open_ = true;
};

// Runs "BEGIN IMMEDIATE" (waiting up to the busy timeout for the write lock: "database is
// locked" after that), brings the store's clock up to the one stored in the file
// (merge_stored_clock) and gives the open transaction with a new id.
[[nodiscard]] Result<Txn> begin_txn(Store& store, std::string_view label, TxnKind kind,
                                    std::optional<std::string> reverts = std::nullopt);
// begin_txn with kind "quiet": bookkeeping that is never offered to undo.
[[nodiscard]] Result<Txn> begin_quiet_txn(Store& store, std::string_view label);

// Changes one field of one row. Fails with "<kind> has no field <field>" for a field the kind
// lacks, and with "<kind> <id> does not exist" when the row is missing and the new value's
// normal form is not null. A value whose normal form equals the stored one writes nothing and
// ticks nothing; otherwise the column takes the normal form, the clock ticks once and one
// change row is written (old: the value as read; new: the normal form).
[[nodiscard]] Status set_field(Txn& txn, EntityKind kind, std::string_view id,
                               std::string_view field, const Json& value);

// Inserts a row with `id` alone when it does not exist (born deleted, with defaults), then sets
// `created_at` to now unless `fields` names it, then each field in order, then `deleted` = 0.
[[nodiscard]] Status insert_row_with_id(Txn& txn, EntityKind kind, std::string_view id,
                                        const FieldValues& fields);
// insert_row_with_id under a new UUID; gives that id.
[[nodiscard]] Result<std::string> insert_row(Txn& txn, EntityKind kind, const FieldValues& fields);

// Commits: when anything changed, first the `txns` row (next `seq`, clock text of the current
// state) and `meta` `hlc`. On any failure the transaction is rolled back and the error
// returned. Gives the transaction id.
[[nodiscard]] Result<std::string> commit_txn(Txn&& txn);

// The value of one field of one row: null when the row is missing. Does not check the field
// name: pass only names check_field accepted or constants.
[[nodiscard]] Result<Json> read_field(Connection& conn, EntityKind kind, std::string_view id,
                                      std::string_view field);
// check_field, then read_field on the store's connection.
[[nodiscard]] Result<Json> get_field(Store& store, EntityKind kind, std::string_view id,
                                     std::string_view field);

}  // namespace brindo
