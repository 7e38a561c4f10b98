#pragma once
// The display name the other members of a shared project see, and today's date for commands.

#include <optional>
#include <string>
#include <string_view>

#include "commands/store_access/app_state.h"
#include "core/base/error.h"
#include "core/base/wall_clock.h"
#include "core/store/store.h"

namespace brindo {

inline constexpr std::string_view kEmptyShareNameMessage =
    "Type your name first: the others see it.";

// The longest display name kept, in characters.
inline constexpr std::size_t kShareNameMaxChars = 60;

// Stores `name` without Unicode White_Space at its ends, cut to its first 60 characters (the
// cut is not trimmed again), under the meta key share_name, as one store step (with_store,
// label number 1125), and gives the saved text. A name of blanks only fails with
// kEmptyShareNameMessage at once, without taking the store. No transaction, so no undo entry and
// no sync wake-up.
[[nodiscard]] Result<std::string> save_share_name(AppState& state, std::string_view name);

// The stored share_name exactly as stored; else the user's login name from USERNAME, or from
// USER when USERNAME is absent or not valid UTF-8, with its first character upper-cased (full
// Unicode mapping); else the empty text. For the holder of the store.
[[nodiscard]] Result<std::string> default_share_name(Store& store);

// `text` with its first character upper-cased by the full Unicode mapping, the rest unchanged.
std::string upper_first(std::string_view text);

// Today's local date as "YYYY-MM-DD".
std::string today_text(const WallClock& clock);

}  // namespace brindo
