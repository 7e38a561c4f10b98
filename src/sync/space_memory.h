#pragma once
// What this device remembers of each shared space besides `space_rows`, kept in `meta`
// (device-local, never synced):
// - `space_move:{space}:{kind}:{id}` (kind "task" or "member"): a page's changes of a row that
//   the space moves in while the row stands here in another active share, with the changes of
//   what hangs under it (a JSON array of change records). They wait until that share says the
//   row left (place_rules.h, Rule::HeldElsewhere), whichever of the two logs this device reads
//   first.
// - `space_sent:{space}:{kind}:{id}`: a row this device sent to the space as entering in a push
//   whose answer it has not had yet, or one the space holds that it is to send whole again. A
//   lost answer may hide that the space stored the row: if the row then leaves the project here
//   before a push of it is acknowledged, its departure goes all the same (one for a row the
//   space never got changes nothing for its members).
// Earlier builds also kept `space_left:` and `space_held:` keys; forget_earlier_keys removes them.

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

inline constexpr std::string_view kSpaceMovePrefix = "space_move:";
inline constexpr std::string_view kSpaceSentPrefix = "space_sent:";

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

// Removes what earlier builds kept for the space gate and no longer means anything: the
// departures read (`space_left:`) and the held "deleted" changes (`space_held:`).
[[nodiscard]] Status forget_earlier_keys(Store& store);

}  // namespace brindo
