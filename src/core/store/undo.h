#pragma once
// Undo and redo on the change log, one history per device id.
//
// An action is taken back by writing the old values of its change rows in a new transaction of
// kind "undo"; an undo is taken back by a transaction of kind "redo". Only transactions written
// under the store's own device id take part: remote and space batches are never taken back, and
// a field that another device changed after the action keeps that device's value (a remote or
// space batch, or another writer on the same file under an id of its own, as the assistant),
// also when that value is the one the action wrote; sync's marked words about where a row
// stands (clock_marks.h) are not such changes. A field is only ever written with its old value,
// never stamped again as it stands, so an undo never claims a field under a fresh clock over a
// change it has not seen. What to take back is read inside the writing transaction, under the
// file's write lock.
//
// Every function here uses the store alone while it runs (no open Txn on it).

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/store/store.h"
#include "core/store/txn.h"

namespace brindo {

// The transaction Undo would take back now.
struct UndoTarget {
  std::string id;
  std::string label;
};

// What this device wrote after a sequence number: whether it wrote a transaction at all, the
// newest of them that Undo would take back (a do or a redo), and the one the newest undo among
// them took back.
struct WrittenSince {
  bool wrote = false;
  std::optional<UndoTarget> undoable;
  std::optional<std::string> undid;
};

// The task a transaction touched; `inside` is true when it reached the task through one of its
// steps, tags or attachments.
struct TxnTask {
  std::string task_id;
  bool inside = false;
};

// Takes back the newest do or redo of this device that is not undone yet, in an undo labelled
// "Undo " + its label. Gives that transaction's own label, or nullopt when there is nothing to
// undo. On error nothing is written and the history is as before. A stop requested on `stop`
// (the program quitting) is looked at before each change written back: the undo then fails
// with kStoppedAtQuit (core/base/stop_check.h) and nothing of it stays.
[[nodiscard]] Result<std::optional<std::string>> undo_last(Store& store,
                                                           const std::stop_token& stop = {});

// Takes back the newest undo of this device that is not redone yet, unless a do of this device
// is newer than it (any do, undone or not, closes the way back). The redo is labelled like the
// undo less a leading "Undo ". Gives the redo's label, or nullopt when there is nothing to redo.
// A stop on `stop` ends it as it ends undo_last.
[[nodiscard]] Result<std::optional<std::string>> redo_last(Store& store,
                                                           const std::stop_token& stop = {});

// Writes back, newest first, the old value of every change of transaction `id` whose field no
// later change of another device touched (remote, space, or another device id; a marked word of
// sync about the row's place does not count), in one transaction of `kind` (undo or redo)
// labelled `label` with `reverts` = `id`, and marks `id` as undone. The new transaction leaves
// a `txns` row only when it wrote something; the mark is committed either way. Fails with
// "unknown entity <name>" for a kind this version lacks, with the JSON reader's message for an
// old value that is not JSON, and with set_field's errors; then nothing stays written.
[[nodiscard]] Status revert_txn(Store& store, std::string_view id, std::string_view label,
                                TxnKind kind);

// The transaction undo_last would take back now, or nullopt. Writes nothing.
[[nodiscard]] Result<std::optional<UndoTarget>> undo_label(Store& store);

// The transactions of this device with a `seq` above `seq`, newest first, summed up as
// WrittenSince. Writes nothing.
[[nodiscard]] Result<WrittenSince> written_since(Store& store, std::int64_t seq);

// The task of the first change of transaction `txn_id`: the task itself, or the task of the
// step, tag, attachment or completion it changed (the task_id that transaction wrote, else the
// row's current one). nullopt for a transaction without changes, one that starts on another
// kind, or a row without a task.
[[nodiscard]] Result<std::optional<TxnTask>> find_txn_task(Store& store, std::string_view txn_id);

}  // namespace brindo
