#pragma once
// The page's sharing panel: worker commands over the shared projects of this device.
//   share_info       projectId: {sync_on, space, owner, members [{person, name, me}], my_name}
//   shared_projects  the ids of the projects with an active share
//   share_project    projectId, name: shares the project (or makes one more invite for it); the
//                    invite link
//   share_leave      space: leaves a project someone else shared; null
//   share_stop       space: stops sharing a project this user shared; null
//   share_peek       link: {title, from, gone} of an invite, nothing stored
//   share_join       link, name: joins the invite's project and puts it last in the user's
//                    own project order; the project id
// The commands that reach the sync server hold the sync-run lock around their operation, before
// the store lock, which the operation takes only in short steps and never across a request.

#include "commands/command_router.h"
#include "commands/online/sync_commands.h"

namespace brindo {

inline constexpr const char* kShareNotHere = "That shared project is not on this device.";
inline constexpr const char* kShareStopNotOwner =
    "Someone else shared this project: leave it instead.";

// Adds the seven commands to `router`; what `parts` refers to must outlive it.
void register_share_commands(CommandRouter& router, const SyncCommandParts& parts);

}  // namespace brindo
