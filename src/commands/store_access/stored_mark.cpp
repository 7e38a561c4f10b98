/*
 * Merges what successive store steps wrote and renders the result as JSON.
 */
#include "commands/store_access/stored_mark.h"

#include <utility>

namespace brindo {

void StoredMark::add(WrittenSince later) {
  written.wrote = written.wrote || later.wrote;
  // The later step's entry replaces the earlier one; a later step without an entry leaves the
  // earlier one in place.
  if (later.undoable) written.undoable = std::move(later.undoable);
  if (later.undid) written.undid = std::move(later.undid);
}

Json to_json(const StoredMark& mark) {
  const WrittenSince& w = mark.written;
  Json out = Json::object();
  out["stored"] = w.wrote;
  out["undo_id"] = w.undoable ? Json(w.undoable->id) : Json(nullptr);
  out["undo"] = w.undoable ? Json(w.undoable->label) : Json(nullptr);
  out["undid"] = w.undid ? Json(*w.undid) : Json(nullptr);
  return out;
}

}  // namespace brindo
