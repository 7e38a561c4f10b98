#pragma once
// When a row took the place it has: the newest clock among the changes that decide whether it
// belongs to a project. For a project its "deleted"; for a task or member its "project_id" and
// "deleted" and its project's place; for a step, completion or attachment its "task_id" and
// "deleted" and its task's place. A "deleted" under kArrivalMark counts as the clock the mark
// ends: it came with the move of that clock. Every device of an account holds the same log of
// these fields, so each one finds the same clock for the same place, whichever device moved the
// row.
//
// A row's arrival in a space and its departure from it are stamped from this clock, so that
// members order them by when the move was made, not by when a device happened to send it:
//   departure: the place clock with kDepartureMark appended (kDeletionMark when the row's own
//              "deleted" is set: a person deleted it); for a live step, completion or
//              attachment, the place clock without its own "deleted";
//   arrival:   its "deleted" again under the place clock with kArrivalMark appended, when
//              the row's own "deleted" is not newer than the place.
// A mark sorts after the clock it is appended to and before every later clock of any device
// (clock texts compare as plain strings, and a device's next clock differs in its first two
// pieces), so an arrival made by the same move as a departure from another space wins over
// it, a deletion wins over an arrival of the same move, and any change made after the move
// wins over all three. An arrival only ever revives a row that a departure took away: a member
// never lets one override a deletion a person made (space_apply.h).

#include <string>
#include <string_view>
#include <unordered_map>

#include "core/base/error.h"
#include "core/store/store.h"
#include "sync/shared_rows.h"

namespace brindo {

inline constexpr std::string_view kDepartureMark = ".1";
inline constexpr std::string_view kArrivalMark = ".2";
inline constexpr std::string_view kDeletionMark = ".3";

// Place clocks of one store, each task's and project's read once.
class PlaceClocks {
 public:
  explicit PlaceClocks(Store& store) : store_(store) {}

  // The row's place clock; empty when the log holds none of its deciding changes.
  [[nodiscard]] Result<std::string> of(const RowKey& row);
  // A step's, completion's or attachment's place clock without its own "deleted".
  [[nodiscard]] Result<std::string> of_live_child(const RowKey& row);

 private:
  [[nodiscard]] Result<std::string> project(const std::string& id);
  [[nodiscard]] Result<std::string> task(const std::string& id);
  // The newest clock of the row's "deleted" (unless `with_deleted` is false) and `parent` (none
  // for ""), and into `parent_id` the parent's id (empty when not a text).
  [[nodiscard]] Result<std::string> own(std::string_view entity, const std::string& id,
                                        std::string_view parent, std::string* parent_id,
                                        bool with_deleted = true);

  Store& store_;
  std::unordered_map<std::string, std::string> projects_;
  std::unordered_map<std::string, std::string> tasks_;
};

// The clock a departure of `row` goes under: its place clock and the mark that says whether a
// person deleted the row itself (a fresh clock when the log holds no place for it).
[[nodiscard]] Result<std::string> departure_clock(Store& store, PlaceClocks& places,
                                                  std::string_view space, const RowKey& row);

// Whether the row is deleted here by a change other than a departure: one under the departure
// mark, or one this device read from `space` as a departure (space_departures.h), whatever its
// clock looks like. A step, completion or attachment deleted under the deletion mark is a
// person's deletion, whatever was read since.
[[nodiscard]] Result<bool> deleted_by_person(Store& store, std::string_view space,
                                             const RowKey& row);

// Whether a clock text ends with `mark`.
inline bool has_mark(std::string_view clock, std::string_view mark) {
  return clock.ends_with(mark);
}

}  // namespace brindo
