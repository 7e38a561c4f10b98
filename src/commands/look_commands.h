#pragma once
// The commands that store how things look: an item's icon, the Home cards and where the
// tasks of the Reminders list also show. Each is one undoable change through the change log
// (no change and no undo step when the value is already stored) and answers null.
//   set_icon            kind (text), id (text), icon (optional text)
//                       kind is an entity kind name: "unknown entity <kind>" for any other
//                       word; a kind without an icon fails with "<kind> has no field icon";
//                       a missing, null or blank icon clears it
//   set_home            cards (texts), label (text)
//                       stores the cards as compact JSON text under the setting "home", in one
//                       undo step labelled exactly `label`
//   set_reminders_show  show (RemindersShow)

#include "commands/command_router.h"

namespace brindo {

void register_look_commands(CommandRouter& router);

}  // namespace brindo
