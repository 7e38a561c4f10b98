#pragma once
// Taking in changes made on other devices: field by field, the change with the greater clock
// text wins, whatever order the changes arrive in. Changes for a kind or field this version does
// not have are held in `held_changes` (see held_changes.h) instead of being dropped.

#include <cstdint>
#include <span>
#include <vector>

#include "core/base/error.h"
#include "core/store/remote_change.h"
#include "core/store/sqlite.h"
#include "core/store/store.h"

namespace brindo {

// Reads a change from the first six columns of a row: clock text, device id, kind name, row
// id, field name and the value as JSON text, read as null when it is not JSON. The first five
// must be TEXT (else the column-type error).
[[nodiscard]] Result<RemoteChange> read_change_row(const Statement& row);

// True when this version has the change's entity kind and, in it, its field.
bool is_known_change(const RemoteChange& change);

// Applies `records` in their order in one write transaction ("BEGIN IMMEDIATE", so it waits up
// to the busy timeout for another writer) and gives the number applied. `from_space` tells a
// batch from a shared project's space (its change rows stay unsynced, its `txns` row has kind
// "space") from one of the account's own devices (synced, kind "remote").
//
// Per record: an unknown kind or field is held (once per kind, row, field and clock text) and
// neither counted nor merged into the clock; otherwise the clock takes the record's clock when
// it is ahead, and the record is skipped when the field already logged a clock text greater
// than or equal to its own; else the row is created when missing (born deleted) and the field
// takes the value's normal form, logged with the record's clock and device even when the value
// does not change. When something was applied one `txns` row "Synced <n> changes" (device
// "remote") carries the clock text of the list's last record. The clock starts from the later
// of its own state and the one stored in the file, and goes back to `meta` `hlc` whatever was
// applied.
//
// A record carrying null for a field that cannot be null is passed over, not counted, and
// added to `refused` when given: one such record must not keep the rest of the batch out.
//
// Records of one row that follow one another, each of another field, are compared with the log
// in one query and written with one read and one UPDATE of the row; their change rows keep the
// records' order.
//
// The first error rolls the whole batch back and is returned unchanged; the in-memory clock
// keeps what it merged up to the row whose write failed.
[[nodiscard]] Result<std::uint64_t> apply_remote_changes(
    Store& store, std::span<const RemoteChange> records, bool from_space,
    std::vector<RemoteChange>* refused = nullptr);

// The same inside a write transaction the caller began (after merge_stored_clock) and commits
// or rolls back: the caller's other writes of the transaction go with the batch or not at all.
[[nodiscard]] Result<std::uint64_t> apply_remote_changes_in_txn(
    Store& store, std::span<const RemoteChange> records, bool from_space,
    std::vector<RemoteChange>* refused = nullptr);

}  // namespace brindo
