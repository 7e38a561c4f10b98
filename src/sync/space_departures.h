#pragma once
// What this device read of rows leaving and entering shared spaces, kept in `meta` (device-local,
// never synced), so that a row's comings and goings in a space follow the order of that space's
// log, which every member reads alike:
// - `space_left:{space}:{kind}:{id}`: the clock of the newest departure ("_out") of the row that
//   another member sent to the space. A row dead here by that departure left the project as
//   far as this device can tell: a departure under the deletion mark (place_clock.h) says a
//   person deleted it, and such a step, completion or attachment does not come back with its
//   task (space_row_moves.h); an earlier build and a peer that writes only the plain records
//   stamp departures with plain clocks, which tell nothing.
// - `space_move:{space}:{kind}:{id}` (kind "task" or "member"): the changes a space sent to move
//   a row in that stands here in another shared project the row has not left yet, with the
//   changes of what hangs under it and its departures from `space` (a JSON array of change
//   records). They wait until the row is dead here, whichever of the two logs this device reads
//   first.
// - `space_sent:{space}:{kind}:{id}`: a row this device sent to the space as entering in a push
//   whose answer it has not had yet, or one the space holds that it is to send whole again. A
//   lost answer may hide that the space stored the row: if the row then leaves the project here
//   before a push of it is acknowledged, its departure goes all the same (one for a row the
//   space never got changes nothing for its members).

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/store/remote_change.h"
#include "core/store/store.h"
#include "sync/shared_rows.h"

namespace brindo {

inline constexpr std::string_view kSpaceLeftPrefix = "space_left:";
inline constexpr std::string_view kSpaceMovePrefix = "space_move:";
inline constexpr std::string_view kSpaceSentPrefix = "space_sent:";

// The clock of the newest departure of `row` read from `space`, if any.
[[nodiscard]] Result<std::optional<std::string>> departure_read(Store& store,
                                                                std::string_view space,
                                                                const RowKey& row);

// Keeps `clock` as the row's departure from `space` when it is newer than the one kept.
[[nodiscard]] Status note_departure_read(Store& store, std::string_view space, const RowKey& row,
                                         const std::string& clock);

// Whether the row is dead here because `space` said it left: its "deleted" is set and no change
// of it is newer than the departure read from there.
[[nodiscard]] Result<bool> dead_by_departure(Store& store, std::string_view space,
                                             const RowKey& row);

// The share whose project holds the task or member here (live or not), if it is an active one.
[[nodiscard]] Result<std::optional<ActiveShare>> share_holding(Store& store, const RowKey& row);

// A move into `space` waiting for the row to leave the shared project it stands in here.
struct WaitingMove {
  RowKey row;
  std::vector<RemoteChange> changes;
};

// Adds `changes` to the move of `row` that waits for `space`.
[[nodiscard]] Status keep_waiting_move(Store& store, std::string_view space, const RowKey& row,
                                       const std::vector<RemoteChange>& changes);

// Every move waiting for `space`.
[[nodiscard]] Result<std::vector<WaitingMove>> waiting_moves(Store& store, std::string_view space);

// Forgets the move of `row` that waited for `space`.
[[nodiscard]] Status drop_waiting_move(Store& store, std::string_view space, const RowKey& row);

// Forgets `row` as held by `space`, so that the next push sends it whole, and notes it as sent
// there (`space_sent`), since the space may well hold it: when it leaves the project before
// that push, its departure goes all the same.
[[nodiscard]] Status send_whole_again(Store& store, std::string_view space, const RowKey& row);

// Notes `rows` as sent to `space` before the push that carries them.
[[nodiscard]] Status note_rows_sent(Store& store, std::string_view space,
                                    std::span<const RowKey> rows);

// The rows noted as sent to `space` whose push was not acknowledged.
[[nodiscard]] Result<RowSet> rows_maybe_sent(Store& store, std::string_view space);

// Forgets `rows` once a push of them (or of their departure) was acknowledged.
[[nodiscard]] Status forget_rows_sent(Store& store, std::string_view space,
                                      std::span<const RowKey> rows);

}  // namespace brindo
