#pragma once
// The application's command set: every command family's registrar, called in one place.

#include "commands/command_router.h"

namespace brindo {

// A router holding every command this build has.
CommandRouter build_command_router();

}  // namespace brindo
