#pragma once
// The online Microsoft To Do import's read command.
//   mstodo_connect   no arguments   [ImportList]; the lists read replace those held for
//                                   mstodo_import
// It signs in through the browser (the sign-in page goes to the desktop's opener as one
// argument; the browser comes back to a listener on 127.0.0.1), tells the page how far it got
// with "mstodo-progress" events (a text each) and reads every list from Microsoft Graph. A
// blocking command: it may wait minutes for the browser on a thread of its own; quitting ends
// that wait and every exchange with Microsoft (the answer is then an error). It takes no
// store lock at all and the holder's lock only to replace the lists; a failure leaves what was
// held before.

#include "commands/command_router.h"
#include "mstodo_online/mstodo_endpoints.h"

namespace brindo {

// Adds mstodo_connect to `router`.
// `addresses` (where the sign-in and the reads go) are read at each call; they must outlive the
// router.
void register_mstodo_commands(CommandRouter& router, const MsTodoEndpoints& addresses);

}  // namespace brindo
