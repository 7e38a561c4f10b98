#pragma once
// Changes received for kinds or fields this version did not know, kept in `held_changes` until
// an update adds them (apply_remote_changes holds them, remote.h).

#include "core/base/error.h"

namespace brindo {

struct Store;

// Applies the held changes whose kind and field this version now knows, in clock-text order:
// first those from the account's own devices as one batch, then those from shared projects'
// spaces as another (each batch also when empty), then removes every one of them, applied or
// skipped as older. Changes still unknown stay held. A held value that is not JSON is applied
// as null.
//
// An error of a batch leaves every held row in place (a batch that succeeded before it is
// skipped as older on the next try); a failed removal ends it at that row.
[[nodiscard]] Status replay_held_changes(Store& store);

}  // namespace brindo
