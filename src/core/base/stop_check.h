#pragma once
// Long store steps (an import, the undo or redo of one) follow the program's quit: they look at
// its stop token before each row they write and fail once a stop is requested, so that their
// transaction rolls back whole and the program ends without waiting for them.

#include <stop_token>
#include <string>
#include <string_view>

#include "core/base/error.h"

namespace brindo {

inline constexpr std::string_view kStoppedAtQuit =
    "Stopped because Brindo is quitting; nothing of it was kept.";

// Fails with kStoppedAtQuit (ErrorKind::kStopped) once a stop is requested on `stop`.
[[nodiscard]] inline Status unless_stopped(const std::stop_token& stop) {
  if (stop.stop_requested()) return fail(std::string(kStoppedAtQuit), ErrorKind::kStopped);
  return {};
}

}  // namespace brindo
