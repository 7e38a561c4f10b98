/*
 * Runs the sharing panel's commands, from reading who is in a project to creating, joining and
 * ending shares. The reading commands take the store once and build their JSON from it. Those that
 * change a share first collect the app state, the sync state and the run options through
 * share_services, then hold the sync-run lock until they return. Leaving, stopping and joining
 * also wake the sync afterwards, and a failing step returns before that. Peeking at an invite
 * needs neither the sync state nor the run lock.
 */
#include "commands/online/share_commands.h"

#include <mutex>
#include <optional>
#include <string>

#include "commands/share_name.h"
#include "commands/store_access/store_line.h"
#include "core/store/meta_keys.h"
#include "sync/invite_link.h"
#include "sync/share_create.h"
#include "sync/share_end.h"
#include "sync/share_join.h"
#include "sync/share_lookup.h"
#include "sync/shared_rows.h"
#include "sync/shared_spaces.h"
#include "sync/store_lock.h"
#include "sync/sync_client.h"
#include "sync/sync_link.h"

namespace brindo {
namespace {

// What the share operations need: the store, the sync-run lock and the options of
// their sync runs (the attachments folder and the shared projects' steps).
struct ShareServices {
  AppState* app;
  SyncState* sync;
  SyncRunOptions run;
};

// Called before the arguments are read, so a missing app or sync state is the first error
// reported. The pointer in `sync` is not null, since sync_state_for fails instead.
Result<ShareServices> share_services(const SyncCommandParts& parts, const CommandContext& ctx) {
  AppState* app = BRINDO_TRY(ctx.app());
  SyncState* sync = BRINDO_TRY(sync_state_for(parts, ctx));
  SyncRunOptions run;
  run.files_folder = parts.files;
  // Quitting ends the share's exchanges with the server instead of waiting for them.
  run.agent = sync_agent(ctx.stop_token());
  // `run` is moved away here, so the folder and the agent have to be set before this line.
  return ShareServices{app, sync, with_space_steps(std::move(run))};
}

// ---- share_info, shared_projects -------------------------------------------------------------

Result<Json> members_of(Store& store, std::string_view project_id, std::string_view me) {
  Json members = Json::array();
  for (ShareMember& m : BRINDO_TRY(share_members(store, project_id))) {
    Json member = Json::object();
    // Compared before the next line moves `m.person` out; after the move its content can no longer
    // be relied on.
    const bool mine = m.person == me;
    member["person"] = std::move(m.person);
    member["name"] = std::move(m.name);
    member["me"] = mine;
    members.push_back(std::move(member));
  }
  return members;
}

Result<Json> read_share_info(Store& store, const std::string& project_id) {
  const bool sync_on = BRINDO_TRY(meta_get(store, meta_key::kSyncCode)).has_value();
  // With no person stored this is the empty text, so a member with a non-empty id is not marked as
  // me.
  const std::string me = BRINDO_TRY(meta_get(store, meta_key::kPerson)).value_or("");
  const auto space = BRINDO_TRY(active_share_of_project(store, project_id));
  bool owner = false;
  Json members = Json::array();
  // Without an active share the answer keeps a null space, owner false and an empty member list,
  // while sync_on and my_name are still filled in.
  if (space) {
    owner = BRINDO_TRY(share_made_here(store, *space)).value_or(false);
    members = BRINDO_TRY(members_of(store, project_id, me));
  }
  Json out = Json::object();
  out["sync_on"] = sync_on;
  out["space"] = optional_json(space);
  out["owner"] = owner;
  out["members"] = std::move(members);
  out["my_name"] = BRINDO_TRY(default_share_name(store));
  return out;
}

Result<Json> share_info(const CommandContext& ctx) {
  const std::string project_id = BRINDO_TRY(ctx.args().text("projectId"));
  // All the reads happen in one store step, so the share, its members and the name describe the
  // same moment.
  return ctx.with_store([&](Store& store) { return read_share_info(store, project_id); });
}

Result<Json> shared_projects(const CommandContext& ctx) {
  return ctx.with_store([](Store& store) -> Result<Json> {
    Json ids = Json::array();
    for (const ActiveShare& share : BRINDO_TRY(active_shares(store)))
      ids.push_back(share.project_id);
    return ids;
  });
}

// ---- share_project, share_leave, share_stop --------------------------------------------------

Result<Json> share_project(const SyncCommandParts& parts, const CommandContext& ctx) {
  ShareServices s = BRINDO_TRY(share_services(parts, ctx));
  const std::string project_id = BRINDO_TRY(ctx.args().text("projectId"));
  const std::string typed = BRINDO_TRY(ctx.args().text("name"));
  const std::string name = BRINDO_TRY(save_share_name(*s.app, typed));
  // save_share_name has returned before this lock is waited for, so its work is not undone when
  // create_share fails.
  std::lock_guard run_lock(s.sync->sync_run_lock());
  return Json(BRINDO_TRY(create_share(s.app->shared(), project_id, name, s.run)));
}

// Whether this device holds the share, and for stopping, whether this user made it. Leaving
// and stopping are refused here in a sentence, before anything is written or sent: a share that
// is not on this device, and a share someone else made (that user's to stop; the others leave).
Status check_share_here(SharedStore& shared, std::string_view space, bool stopping) {
  // The guard ends with this function, which frees the store before close_share or leave_share
  // needs it.
  StoreGuard store = BRINDO_TRY(lock_store(shared));
  auto made_here = BRINDO_TRY(share_made_here(*store, space));
  // `made_here` has three outcomes: none means the share is not on this device, false that someone
  // else made it, true that this user did. Leaving accepts both of the last two, stopping accepts
  // just true.
  if (!made_here) return fail(kShareNotHere, ErrorKind::kNotFound);
  if (!stopping) return {};
  // The settings themselves are not used; the call is there so that its failure stops the command,
  // and that error comes ahead of the ownership refusal.
  BRINDO_TRY(share_sync_settings(*store));
  if (!*made_here) return fail(kShareStopNotOwner, ErrorKind::kRefusedInput);
  return {};
}

Result<Json> end_share_command(const SyncCommandParts& parts, const CommandContext& ctx,
                               bool stopping) {
  ShareServices s = BRINDO_TRY(share_services(parts, ctx));
  const std::string space = BRINDO_TRY(ctx.args().text("space"));
  // Taken before the check, so no other holder of this lock can change the share between the check
  // and the request that ends it.
  std::lock_guard run_lock(s.sync->sync_run_lock());
  BRINDO_TRY(check_share_here(s.app->shared(), space, stopping));
  if (stopping) {
    BRINDO_TRY(close_share(s.app->shared(), space, s.run));
  } else {
    BRINDO_TRY(leave_share(s.app->shared(), space, s.run));
  }
  // Reached after the share has ended without error. The run lock is still held here and is
  // released on return.
  s.app->wake_sync();
  return Json(nullptr);
}

Result<Json> share_leave(const SyncCommandParts& parts, const CommandContext& ctx) {
  return end_share_command(parts, ctx, false);
}

Result<Json> share_stop(const SyncCommandParts& parts, const CommandContext& ctx) {
  return end_share_command(parts, ctx, true);
}

// ---- share_peek, share_join ------------------------------------------------------------------

Result<Json> share_peek(const CommandContext& ctx) {
  const std::string link = BRINDO_TRY(ctx.args().text("link"));
  // Always this account's own server (the default one while sync is off), never the invite's.
  const std::string url =
      BRINDO_TRY(ctx.with_store_at(store_line::kSharePeek, [](Store& store) -> Result<std::string> {
        // The address is copied out as a string, so the store is free again before peek_invite
        // goes to the network.
        auto stored = BRINDO_TRY(meta_get(store, meta_key::kSyncUrl));
        return stored ? *stored : std::string(default_sync_url());
      }));
  const PeekedInvite peeked = BRINDO_TRY(peek_invite(url, link, sync_agent(ctx.stop_token())));
  Json out = Json::object();
  out["title"] = peeked.info.title;
  out["from"] = peeked.info.from;
  // The page gets one flag for both reasons: an invite that is used, expired or both is gone.
  out["gone"] = peeked.used || peeked.expired;
  return out;
}

Result<Json> share_join(const SyncCommandParts& parts, const CommandContext& ctx) {
  ShareServices s = BRINDO_TRY(share_services(parts, ctx));
  const std::string link = BRINDO_TRY(ctx.args().text("link"));
  const std::string typed = BRINDO_TRY(ctx.args().text("name"));
  const std::string name = BRINDO_TRY(save_share_name(*s.app, typed));
  std::lock_guard run_lock(s.sync->sync_run_lock());
  std::string project_id = BRINDO_TRY(join_share(s.app->shared(), link, name, s.run));
  // A second store step, because placing needs the id that join_share returns. The id is borrowed
  // by reference here and moved into the answer once this step is done.
  BRINDO_TRY(ctx.with_store_at(store_line::kShareJoin, [&project_id](Store& store) {
    return place_joined_project(store, project_id);
  }));
  s.app->wake_sync();
  return Json(std::move(project_id));
}

// For handlers that need nothing but the context; those that also take the sync parts go through
// sync_worker.
CommandDescriptor worker(std::string_view name, int line, CommandHandler handler) {
  return {name, CommandRun::Worker, line, std::move(handler)};
}

}  // namespace

void register_share_commands(CommandRouter& router, const SyncCommandParts& parts) {
  router.add(worker("share_info", store_line::kShareInfo, share_info));
  router.add(worker("shared_projects", store_line::kSharedProjects, shared_projects));
  router.add(sync_worker("share_project", store_line::kSaveShareName, parts, share_project));
  // Leaving and stopping pass 0 because they do not use the context's store calls; they lock the
  // shared store themselves in check_share_here.
  router.add(sync_worker("share_leave", 0, parts, share_leave));
  router.add(sync_worker("share_stop", 0, parts, share_stop));
  router.add(worker("share_peek", store_line::kSharePeek, share_peek));
  router.add(sync_worker("share_join", store_line::kShareJoin, parts, share_join));
}

}  // namespace brindo
