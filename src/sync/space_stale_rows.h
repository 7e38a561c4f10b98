#pragma once
// The rows of a shared project that the space should hear of again from this device once a
// pulled page is applied, kept apart from the rest of the page gate (space_apply.h) so that each
// rule can be read and tried alone.
//
// Inputs, read from the page in its order:
// - arrivals: the newest "deleted", or departure, the page brings for each row;
// - returns: rows live in the project here by a move newer than a departure the page brings
//   (the departure changed nothing here);
// - refusals: arrivals the page brought of rows a person deleted here (an arrival revives what
//   a departure took away, never what a person deleted);
// - rows held elsewhere: rows the page puts into the project that stand here in another shared
//   project by a newer move, live or dead since (MovesIn::held_elsewhere).
// Output, written to `space_rows` given the project's live rows after the apply:
// - a returned row still live there enters the space again: it is no longer recorded as held by
//   the space, so this device's next run sends it;
// - a refused or held-elsewhere row that is not live there, and a row of the project dead here
//   by a change newer than the arrival the page brought for it, is recorded as held by the
//   space, so that this device sends its departure.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/base/error.h"
#include "core/store/store.h"
#include "sync/shared_rows.h"

namespace brindo {

class StaleRows {
 public:
  // The page brings a "deleted" or a departure of `row` under `clock`; the newest counts.
  void note_arrival(const RowKey& row, const std::string& clock);
  // `row` stands live here by a move newer than the departure the page brings.
  void note_return(RowKey row) { returning_.push_back(std::move(row)); }
  // The page's arrival of `row` was refused: a person deleted it here.
  void note_refused(RowKey row) { refused_.push_back(std::move(row)); }

  // After the apply, given the project's live rows (`live_after`) and the rows the page put into
  // it that stand in another shared project here by a newer move: records in `space_rows` what the
  // space should hear of again (see above). Gives true when there is any.
  [[nodiscard]] Result<bool> answer(Store& store, const ActiveShare& share,
                                    const RowSet& live_after, const RowSet& held_elsewhere) const;

 private:
  std::map<RowKey, std::string> arrivals_;  // newest "deleted" or departure the page brings
  std::vector<RowKey> returning_;           // back after a departure the page brings
  std::vector<RowKey> refused_;             // arrivals of rows a person deleted here
};

}  // namespace brindo
