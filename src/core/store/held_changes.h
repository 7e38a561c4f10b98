#pragma once
// Changes received for kinds or fields this version did not know, kept in `held_changes` until
// an update adds them.

#include "core/base/error.h"

namespace brindo {

struct Store;

// Applies the held changes whose kind and field this version knows and removes them. Called
// by init_store on every open; its error fails the open.
[[nodiscard]] Status replay_held_changes(Store& store);

}  // namespace brindo
