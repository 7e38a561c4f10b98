/*
 * Sets up a shared space for a project and makes invite links to it. A new share goes through a
 * fixed order: sync, create the space on the server, write the share and member rows, sync again,
 * then invite. The random space key is the root of it: the space's id is derived from it, and the
 * share row stores it for later invites to read. Each store step locks in a scope of its own and
 * copies out what the requests need, so the store may change between steps.
 */
#include "sync/share_create.h"

#include "core/base/json.h"
#include "core/store/txn.h"
#include "sync/envelope.h"
#include "sync/invite_link.h"
#include "sync/share_lookup.h"
#include "sync/share_requests.h"
#include "sync/shared_spaces.h"
#include "sync/sync_client.h"

namespace brindo {
namespace {

// Copied out under one hold of the store, so the requests and sync runs that follow need no lock.
struct ShareStart {
  SyncSettings settings;
  std::string title;
};

// The lock ends with this function, before the caller sends anything.
Result<std::string> device_of(SharedStore& shared) {
  auto store = BRINDO_TRY(lock_store(shared));
  return store->device_id;
}

// Writes the share and the sharing user's member row in one quiet transaction.
Status record_share(SharedStore& shared, std::string_view project_id, const std::string& title,
                    const SyncKey& space_key, const SyncSettings& settings,
                    std::string_view display_name) {
  auto store = BRINDO_TRY(lock_store(shared));
  // Derived again from the same key that create_share used, so the row's id is the id of the space
  // created on the server.
  const std::string space = space_id(space_key);
  const std::string person = person_id(settings.secret);
  auto txn = BRINDO_TRY(begin_quiet_txn(*store, "Share \"" + title + "\""));
  // State "on" is what create_invite asks for; a share row in another state gets no invite.
  BRINDO_TRY(insert_row_with_id(txn, EntityKind::Share, space,
                                {{"project_id", project_id},
                                 {"space_key", format_sync_code(space_key)},
                                 {"url", settings.url},
                                 {"owner", 1},
                                 {"state", "on"}}));
  // The id joins project and person: project "p1" and person "u7" give "p1:u7". The person comes
  // from the account's secret and not from the device.
  BRINDO_TRY(
      insert_row_with_id(txn, EntityKind::Member, std::string(project_id) + ":" + person,
                         {{"project_id", project_id}, {"person", person}, {"name", display_name}}));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return {};
}

}  // namespace

Result<std::string> create_share(SharedStore& shared, std::string_view project_id,
                                 std::string_view display_name, const SyncRunOptions& run,
                                 RandomSource& random) {
  std::optional<std::string> existing;
  {
    // The scope releases the store before create_invite, which locks it again itself.
    auto store = BRINDO_TRY(lock_store(shared));
    existing = BRINDO_TRY(active_share_of_project(*store, project_id));
  }
  // Returns before any sync run or new key, so asking again for a shared project does not make a
  // second space.
  if (existing) return create_invite(shared, *existing, display_name, run.agent, random);

  // Read before the first run, so that sync being off or the project being gone ends the call
  // before any request.
  ShareStart start;
  {
    auto store = BRINDO_TRY(lock_store(shared));
    start.settings = BRINDO_TRY(share_sync_settings(*store));
    start.title = BRINDO_TRY(shared_project_title(*store, project_id));
  }
  const SyncRunOptions runs = with_space_steps(run);
  BRINDO_TRY(run_sync(shared, runs));

  const std::string device = BRINDO_TRY(device_of(shared));
  const SyncKey space_key = BRINDO_TRY(random_key(random));
  const std::string space = space_id(space_key);
  SyncClient client = sync_client(start.settings.url, start.settings.secret, device, run.agent);
  // The rows are written only once the server has accepted the space; a refusal here leaves no
  // share row behind.
  BRINDO_TRY(create_space(client, space));

  BRINDO_TRY(
      record_share(shared, project_id, start.title, space_key, start.settings, display_name));
  // Runs after the commit so that the new rows are there to be sent. If it fails no link is given,
  // but the share stays recorded, and a later call then takes the existing-share path above.
  BRINDO_TRY(run_sync(shared, runs));
  return create_invite(shared, space, display_name, run.agent, random);
}

Result<std::string> create_invite(SharedStore& shared, std::string_view space,
                                  std::string_view display_name,
                                  std::shared_ptr<HttpTransport> agent, RandomSource& random) {
  SyncSettings settings;
  InviteInfo info;
  std::string device;
  {
    // One hold covers settings, share row and title, so they belong to the same state of the
    // store; sealing and the request come after its release.
    auto store = BRINDO_TRY(lock_store(shared));
    settings = BRINDO_TRY(share_sync_settings(*store));
    auto stmt = BRINDO_TRY(store->conn.prepare_cached(
        "SELECT project_id, space_key FROM shares WHERE id = ?1 AND deleted = 0 AND state = 'on'"));
    auto row =
        BRINDO_TRY(query_optional(*stmt, {space}, [](const Statement& s) -> Result<InviteInfo> {
          InviteInfo read;
          read.project = BRINDO_TRY(s.get<std::string>(0));
          read.k = BRINDO_TRY(s.get<std::string>(1));
          return read;
        }));
    if (!row) return fail("This project is not shared any more");
    info = std::move(*row);
    // serialize_invite_info cuts the title and the name to their lengths on the wire.
    info.title = BRINDO_TRY(shared_project_title(*store, info.project));
    info.from = std::string(display_name);
    info.url = settings.url;
    device = store->device_id;
  }
  // The key is new for each invite and goes into the link, while the server is handed only the
  // sealed bytes.
  const SyncKey invite_key = BRINDO_TRY(random_key(random));
  const Bytes wrapped = BRINDO_TRY(seal_envelope(invite_key, serialize_invite_info(info), random));
  SyncClient client = sync_client(settings.url, settings.secret, device, std::move(agent));
  // The token comes from the server's reply, so a link exists only for an invite that was stored.
  const std::string token = BRINDO_TRY(store_invite(client, space, wrapped));
  return make_invite_link(token, invite_key);
}

}  // namespace brindo
