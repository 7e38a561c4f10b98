#pragma once
// The gate between a shared project's space and the store: nothing a member sends reaches the
// database unless it belongs to the shared project here.
//
// For one pulled page, judged against the database as it was before the page:
// - a change stamped more than a day ahead of this device's clock is dropped;
// - a kind this version does not have, and private data, are dropped;
// - a change to a row that stands outside the project here is dropped, and so is a move that
//   would take a task or member out of the project or hang a step, completion or attachment
//   under a task of another project; a task or member the page moves in by a newer
//   "project_id" than the one here comes over with what hangs under it only from another
//   shared project it left here (it is dead there; until then the move waits in `meta`,
//   space_departures.h) or that took it out of this project here by an older move (the newer
//   move wins), never from a project that is not shared; one that stands live in
//   such a project by a newer move is recorded for this space, so that its departure goes;
//   rows this device cannot place yet are let in, but a task or member among them comes to
//   life (its "deleted" change applies) only once the space moves it into the project: its
//   "deleted" change waits in `meta` (`space_held:{space}:{kind}:{id}`,
//   the newest one per row) until a page, this one or a later one, brings the move, because a
//   batch cut by count or size, or a page of the server, can fall between the two
//   (space_held_rows.h);
// - a task of the project is never put into the Inbox ("list" "inbox" is dropped), and a task
//   the page puts into the project gets the list "next" under the lowest clock, which any list
//   change sent for it, before or after, overrides;
// - another member's departure ("_out") of a row of the project, or of a row this page let in,
//   brought back or moves in before it, marks that row deleted by clocks, unless the row is
//   live here by a move newer than the departure (it then enters the space again) or already
//   gone here; a departure of a row whose move in waits waits with it;
// - a row dead here by another member's departure that the page puts into the project again
//   under a newer clock comes back (its "deleted" 0 under that clock with the arrival mark),
//   with what left with it (not a step a person deleted), whatever clocks the row's other
//   fields carry (space_row_moves.h holds these rules of a row's comings and goings);
// - an arrival (a "deleted" under the arrival mark, place_clock.h) never overrides a deletion
//   a person made here; such a row, and one dead here by a change newer than what the page
//   brought for it, is recorded as held by the space so that this device sends its departure
//   (space_stale_rows.h);
// then what is left is applied as one batch of space changes (last writer wins per field), and
// `space_rows` learns which rows the space now holds here. Dropped changes leave no trace: a
// field change dropped because its row stood elsewhere here reaches this device again from a
// member that holds it, which sends a row again when the row arrives, comes back or is sent
// whole on an older copy than its own, and the live steps, completions and attachments of such
// a task that the page lacks (rows_to_send_again).

#include <cstdint>
#include <span>
#include <string_view>

#include "core/base/error.h"
#include "core/store/remote_change.h"
#include "core/store/store.h"
#include "sync/shared_rows.h"

namespace brindo {

// How far ahead of this device's UTC clock a space change may be stamped.
inline constexpr std::int64_t kSpaceClockSlackMs = 86'400'000;

// Gives the number of changes the store applied, and sets `answer` (when given) when the page
// left this device something to send the space at once (see answer_stale). Errors pass up
// unchanged: a lookup's (nothing written), the apply's (rolled back), or a `space_rows` or
// `meta` statement's (after the apply committed; the caller keeps its position so that the
// page comes again).
[[nodiscard]] Result<std::uint64_t> apply_space_changes(Store& store, const ActiveShare& share,
                                                        std::string_view person_id,
                                                        std::span<const RemoteChange> changes,
                                                        bool* answer = nullptr);

// Applies the moves into the share's project that waited for their rows to leave another shared
// project here (space_departures.h), once they have; nothing when none waits. As
// apply_space_changes otherwise.
[[nodiscard]] Result<std::uint64_t> release_waiting_moves(Store& store, const ActiveShare& share,
                                                          std::string_view person_id,
                                                          bool* answer = nullptr);

}  // namespace brindo
