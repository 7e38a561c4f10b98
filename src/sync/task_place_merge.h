#pragma once
// A task of a project is never in the Inbox: every edit on one device keeps the two apart. Two
// devices of an account that move a task at once can still merge, field by field, into a task
// that has a project and the list "inbox" (one moved it to the Inbox, the other into a project,
// and each move wrote only the field it changed). A shared project's members never take the list
// "inbox" for a task of the project, so such a task would stay apart on the account and on them.
//
// After the account's changes are applied, each task they touched that ended so is settled as
// the newer of its two fields says: a newer list takes the task out of its project (the move to
// the Inbox came last), a newer project files it under "next" (the move into the project came
// last). Every device of the account reads the same clocks and writes the same values, so the
// copies end alike whichever settles first.

#include <span>

#include "core/base/error.h"
#include "core/store/remote_change.h"
#include "core/store/store.h"

namespace brindo {

// Settles the tasks among `applied` that ended with a project and the list "inbox", in one
// transaction of its own that is never offered to undo (the caller has none open); nothing when
// none did. Gives whether it settled any. Errors: the store's.
[[nodiscard]] Result<bool> settle_merged_task_places(Store& store,
                                                     std::span<const RemoteChange> applied);

// The same for the tasks this device put on the list "inbox" since its last push: an undo that
// writes back only the list (the project kept by a later change from elsewhere) leaves such a
// task too. The run settles them before it collects what it sends.
[[nodiscard]] Result<bool> settle_own_task_places(Store& store);

}  // namespace brindo
