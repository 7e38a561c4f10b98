#pragma once
// The changes of one pulled page of a space that wait for their row's place, kept apart from the
// rest of the page gate (space_apply.h) so that each rule can be read and tried alone.
//
// A task or member this device cannot place yet comes to life only once the space puts it into
// the project (otherwise a member could make a live row outside it, a task in the Inbox): its
// "deleted" change waits in `meta` (`space_held:{space}:{kind}:{id}`, the newest one per row)
// until a page, the same one or a later one, brings the move, because a batch cut by count or
// size, or a page of the server, can fall between the two.
//
// Inputs, read from the page in its order:
// - changes: what the gate lets through, a "deleted" of a task or member this device cannot
//   place naming that row as awaiting its place;
// - places: a "project_id" that puts a task or member into the project;
// - held changes: what earlier pages kept in `meta` for the rows the page places.
// Outputs:
// - the list to apply: the page's changes that await no place or whose row the page places, in
//   page order, then the held changes the page releases, then the list "next" of each task the
//   page puts into the project;
// - held rows: after the apply, each change still awaiting its place is kept in `meta`, newest
//   clock per row, unless a newer one is kept there already; those released are forgotten.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/store/remote_change.h"
#include "core/store/store.h"
#include "sync/shared_rows.h"
#include "sync/space_row_moves.h"

namespace brindo {

class HeldRows {
 public:
  HeldRows(Store& store, std::string_view space) : store_(store), space_(space) {}

  // A change let through, in page order. `awaits_place` names the task or member whose place it
  // waits for: it applies only if the page puts that row into the project, and is held if not.
  void add(RemoteChange change, std::optional<RowKey> awaits_place = std::nullopt);
  // The page puts a task or member into the project by `placing`, its "project_id" (the first
  // one per row counts; a task gets the list of a project's task under it).
  void note_place(EntityKind kind, const RemoteChange& placing);

  // Once the whole page is sorted: the changes that earlier pages held for the rows this page
  // places join the page's own.
  [[nodiscard]] Status take_held();
  // The changes to apply, in page order, then those released from earlier pages, then the list
  // of every task the page puts into the project.
  std::vector<RemoteChange> apply_list() const;
  // After the apply: keeps what still waits for its place, newest clock per row, for a later
  // page, and forgets what this page released.
  [[nodiscard]] Status store_held();

 private:
  struct Pending {
    RemoteChange change;
    std::optional<RowKey> awaits_place;
  };

  Store& store_;
  std::string space_;
  std::vector<Pending> changes_;
  RowHashSet placed_;                   // rows the page moves into the project
  std::vector<RowKey> placing_;         // the same, in page order
  std::vector<RemoteChange> released_;  // held by earlier pages, placed by this one
  std::vector<std::string> released_keys_;
  std::vector<RemoteChange> lists_;  // the list of each task the page puts into the project
};

}  // namespace brindo
