#pragma once
// The gate between a shared project's space and the store: nothing a member sends reaches the
// database unless it belongs to the shared project here.
//
// A pulled page is sorted out row by row (space_page.h), each row is judged from its facts by
// the rules of place_rules.h, and what they let through is written in one transaction:
// - the changes of the rows that apply, by last writer wins per field, through the store's
//   remote path, which moves each row's place register with them (core/store/place_register.h);
// - the arrivals and departures, into the place registers alone: a departure never writes a
//   person's "deleted", it makes the row away, and a newer placement brings it back;
// - a task the page puts into the project gets the list "next" under the lowest clock, which any
//   list change sent for it, before or after, overrides; a task merged into a project and the
//   Inbox at once is settled (task_place_merge.h);
// - `space_rows` learns what the space now holds of each row the page speaks of: in, or out after
//   its departure. A row held here elsewhere that the space holds, or one live here that the
//   space let go, makes the next collect send its departure or send it whole: so a member that
//   knows a newer place for a row than a space says tells that space;
// - the rows the page makes arrive or come back on an older copy than this device's are sent
//   whole again (place_rules.h, send_again), so that no edit is lost to a move;
// - the changes of a row the space moves in while it stands here in another active share wait
//   in `meta` (space_memory.h) until that share says it left.

#include <cstdint>
#include <span>
#include <string_view>

#include "core/base/error.h"
#include "core/store/remote_change.h"
#include "core/store/store.h"
#include "sync/shared_rows.h"
#include "sync/space_page.h"

namespace brindo {

// Gives the number of changes the store applied, and sets `answer` (when given) when the page
// left this device something to send the space or another one at once. The waiting moves of the
// space are judged again first. Errors pass up unchanged; the page's writes are rolled back, so
// that the caller, keeping its position, reads the page again.
[[nodiscard]] Result<std::uint64_t> apply_space_changes(Store& store, const ActiveShare& share,
                                                        std::string_view person_id,
                                                        std::span<const RemoteChange> changes,
                                                        bool* answer = nullptr);

// Judges the space's waiting moves again (after another share's page or the account's); nothing
// when none waits. As apply_space_changes otherwise.
[[nodiscard]] Result<std::uint64_t> release_waiting_moves(Store& store, const ActiveShare& share,
                                                          std::string_view person_id,
                                                          bool* answer = nullptr);

}  // namespace brindo
