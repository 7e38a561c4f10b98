/*
 * Takes an account into a shared project and resets what this device remembers of a space.
 * join_share peeks at the invite, derives the space id from the key inside it, syncs, joins on the
 * server, and compares the two ids before it records the join. record_join then writes the share
 * and member rows, and a second sync fetches the project. start_space_again also serves
 * follow_share_states, for a share that is on again.
 */
#include "sync/share_join.h"

#include "core/model/new_sort.h"
#include "core/store/meta_keys.h"
#include "core/store/txn.h"
#include "sync/invite_link.h"
#include "sync/share_lookup.h"
#include "sync/share_requests.h"
#include "sync/shared_spaces.h"
#include "sync/sync_client.h"

namespace brindo {
namespace {

Result<SyncClient> account_client(SharedStore& shared, const SyncSettings& settings,
                                  const SyncRunOptions& run) {
  std::string device;
  {
    // The lock ends with this block; building the client needs just the copied id.
    auto store = BRINDO_TRY(lock_store(shared));
    device = store->device_id;
  }
  return sync_client(settings.url, settings.secret, std::move(device), run.agent);
}

// The share and member rows, then a clean slate for the space.
Status record_join(SharedStore& shared, const InviteInfo& info, const SyncKey& space_key,
                   const SyncSettings& settings, std::string_view display_name) {
  auto store = BRINDO_TRY(lock_store(shared));
  const std::string space = space_id(space_key);
  const std::string person = person_id(settings.secret);
  auto txn = BRINDO_TRY(begin_quiet_txn(*store, "Join \"" + info.title + "\""));
  // Both row ids are derived, not freshly made: the share's from the space key, the member's from
  // project and person. Joining again therefore names the same rows.
  BRINDO_TRY(insert_row_with_id(txn, EntityKind::Share, space,
                                {{"project_id", info.project},
                                 {"space_key", format_sync_code(space_key)},
                                 {"url", settings.url},
                                 {"owner", 0},
                                 {"state", "on"}}));
  BRINDO_TRY(insert_row_with_id(
      txn, EntityKind::Member, info.project + ":" + person,
      {{"project_id", info.project}, {"person", person}, {"name", display_name}}));
  BRINDO_TRY(commit_txn(std::move(txn)));
  // Runs after the commit but still under this function's lock, so another holder of the store
  // cannot find the new share beside an old read position.
  return start_space_again(*store, space, info.project);
}

// Whether this account takes part in the space already: the share reached this device through
// the account's own sync (the owner's or a member's other device opening an invite).
Result<bool> takes_part(SharedStore& shared, std::string_view project, std::string_view space) {
  auto store = BRINDO_TRY(lock_store(shared));
  const auto active = BRINDO_TRY(active_share_of_project(*store, project));
  // An active share of the same project under another space id does not count.
  return active && *active == space;
}

}  // namespace

Result<std::string> join_share(SharedStore& shared, std::string_view link,
                               std::string_view display_name, const SyncRunOptions& run) {
  SyncSettings settings;
  {
    auto store = BRINDO_TRY(lock_store(shared));
    settings = BRINDO_TRY(share_sync_settings(*store));
  }
  const PeekedInvite invite = BRINDO_TRY(peek_invite(settings.url, link, run.agent));
  const std::string token = BRINDO_TRY(parse_invite_link(link)).token;
  // The server may still admit this account on a used or expired invite, so joining is tried
  // before giving up. An account admitted here calls join_space again below, so the server has to
  // accept the repeat.
  if (invite.used || invite.expired) {
    SyncClient client = BRINDO_TRY(account_client(shared, settings, run));
    if (!join_space(client, token)) return fail(kInviteUsed, ErrorKind::kNotFound);
  }
  auto space_key = parse_sync_code(invite.info.k);
  if (!space_key) return fail("That invite is damaged. Ask for a new one.", ErrorKind::kCorrupt);
  const std::string space = space_id(*space_key);

  const SyncRunOptions runs = with_space_steps(run);
  // This run brings in share rows written by the account's other devices, which takes_part needs
  // for a right answer.
  BRINDO_TRY(run_sync(shared, runs));
  SyncClient client = BRINDO_TRY(account_client(shared, settings, run));
  const auto joined = BRINDO_TRY(join_space(client, token));
  // `joined` is optional: a reply without a text `space` compares unequal and fails here as well.
  if (joined != space)
    return fail("That invite does not match its project. Ask for a new one.", ErrorKind::kCorrupt);

  // Writing the join again would make the owner a mere member on all of the account's devices
  // and rename the account's one member row, so an account that is in already keeps its rows.
  if (!BRINDO_TRY(takes_part(shared, invite.info.project, space))) {
    BRINDO_TRY(record_join(shared, invite.info, *space_key, settings, display_name));
  }
  BRINDO_TRY(run_sync(shared, runs));
  return invite.info.project;
}

Status start_space_again(Store& store, std::string_view space, std::string_view project_id) {
  for (const std::string& key : {meta_key::space_after(space), meta_key::space_log_ids(space),
                                 meta_key::space_pushed(space), meta_key::space_receipts(space)})
    BRINDO_TRY(meta_set(store, key, std::nullopt));
  // The old records go first; the rows gone from the project are added afterwards and would be
  // wiped in the other order. Live rows of the project get no record here.
  auto forget = BRINDO_TRY(store.conn.prepare_cached("DELETE FROM space_rows WHERE space = ?1"));
  BRINDO_TRY(forget->execute({space}));
  for (const RowKey& row : BRINDO_TRY(rows_gone_from_project(store, project_id)))
    BRINDO_TRY(record_space_row(store, space, row));
  return {};
}

Status place_joined_project(Store& store, const std::string& project_id) {
  // Deleted projects count too; only a row that is missing altogether ends the call early, with
  // success.
  auto stmt = BRINDO_TRY(store.conn.prepare_cached("SELECT count(*) FROM projects WHERE id = ?1"));
  const auto count = BRINDO_TRY(
      query_row(*stmt, {project_id}, [](const Statement& s) { return s.get<std::int64_t>(0); }));
  if (count == 0) return {};
  Txn txn = BRINDO_TRY(begin_quiet_txn(store, "Place a joined project"));
  BRINDO_TRY(set_field(txn, EntityKind::Project, project_id, "sort", Json(new_item_sort(store))));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return {};
}

}  // namespace brindo
