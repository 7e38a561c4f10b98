#pragma once
// undo, redo and txn_task: this device's own history of changes.
//   undo      no arguments   the label of the change taken back, or null
//   redo      no arguments   the label of the change done again, or null
//   txn_task  id (text)      {"task": id, "inside": flag} for the task a transaction touched,
//                            or null

#include "commands/command_router.h"

namespace brindo {

void register_undo_commands(CommandRouter& router);

}  // namespace brindo
