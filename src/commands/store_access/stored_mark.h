#pragma once
// What a command's store steps wrote, for a caller that asks: the page, which places a change's
// undo entry when the change is asked for and learns from its own reply what it stored, never
// from a read made after it (another change may have been stored in between).
//
// As JSON: {"stored": true when the steps wrote a transaction under this device, "undo_id" and
// "undo": the id and label of the newest of them that Undo would take back (a change or a
// redo), else null, "undid": the id of the change that an undo among them took back, else
// null}.

#include "core/base/json.h"
#include "core/store/undo.h"

namespace brindo {

struct StoredMark {
  WrittenSince written;

  // Adds what a later store step of the same command wrote.
  void add(WrittenSince later);
};

[[nodiscard]] Json to_json(const StoredMark& mark);

}  // namespace brindo
