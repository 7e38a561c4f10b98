#include "sync/sync_run.h"

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/store/clock_floor.h"
#include "core/store/meta_keys.h"
#include "core/store/unsynced.h"
#include "sync/account_pull.h"
#include "sync/change_batches.h"
#include "sync/envelope.h"
#include "sync/file_transfer.h"
#include "sync/log_memory.h"
#include "sync/log_position.h"
#include "sync/sync_client.h"
#include "sync/sync_switch.h"
#include "sync/task_place_merge.h"

namespace brindo {
namespace {

struct RunStart {
  SyncSettings settings;
  std::string device_id;
};

Result<RunStart> read_start(SharedStore& shared) {
  auto store = BRINDO_TRY(lock_store(shared));
  auto settings = BRINDO_TRY(read_sync_settings(*store));
  if (!settings) return fail("Sync is not turned on");
  return RunStart{std::move(*settings), store->device_id};
}

Status probe_code(SharedStore& shared, SyncClient& client) {
  std::int64_t after = 0;
  {
    auto store = BRINDO_TRY(lock_store(shared));
    if (!BRINDO_TRY(meta_get(*store, meta_key::kSyncCheck))) return {};
    after = BRINDO_TRY(read_log_position(*store, meta_key::kSyncAfter));
  }
  BRINDO_TRY(with_context(pull_account(client, after), "checking the sync code"));
  auto store = BRINDO_TRY(lock_store(shared));
  return meta_set(*store, meta_key::kSyncCheck, std::nullopt);
}

// A sealed account batch and its last change; none for the empty batch that announces a new
// account.
struct SealedBatch {
  Bytes envelope;
  const RemoteChange* last = nullptr;
};

// Seals every batch first, so that a sealing failure pushes nothing. Changes too large for
// any batch are named in the report and left out; the rest go.
Result<std::vector<SealedBatch>> seal_account_batches(SharedStore& shared, const SyncKey& key,
                                                      std::span<const RemoteChange> changes,
                                                      bool announce, SyncReport& report) {
  const ChangeBatches batches = BRINDO_TRY(cut_and_report(shared, changes, report));
  std::vector<SealedBatch> sealed;
  if (batches.texts.empty() && announce)
    sealed.push_back(SealedBatch{BRINDO_TRY(seal_changes(key, {})), nullptr});
  for (std::size_t n = 0; n < batches.texts.size(); ++n)
    sealed.push_back(SealedBatch{BRINDO_TRY(seal_envelope(key, to_bytes(batches.texts[n]))),
                                 &changes[batches.last[n]]});
  report.sent += changes.size() - batches.too_large.size();
  return sealed;
}

// One pass of the run. Gives true when a pull found that the server lost part of a log this
// device had read or pushed to: the pass has then made ready what to send again, and the run
// makes a second pass at once.
Result<bool> run_pass(SharedStore& shared, const SyncRunOptions& options, const RunStart& start,
                      SyncReport& report) {
  const SyncKey& secret = start.settings.secret;
  SyncClient client = sync_client(start.settings.url, secret, start.device_id, options.agent);
  const std::string account = account_id(secret);

  BRINDO_TRY(probe_code(shared, client));

  const std::string person = person_id(secret);
  OutgoingChanges outgoing;
  bool announce = false;
  {
    auto store = BRINDO_TRY(lock_store(shared));
    const auto stored_person = BRINDO_TRY(meta_get(*store, meta_key::kPerson));
    if (stored_person != person) BRINDO_TRY(meta_set(*store, meta_key::kPerson, person));
    if (options.spaces != nullptr) BRINDO_TRY(options.spaces->before_collect(*store));
    BRINDO_TRY(settle_own_task_places(*store));
    outgoing = BRINDO_TRY(collect_outgoing_changes(*store, person));
    // Before any of it leaves: a put-back copy of this database must stamp past it.
    BRINDO_TRY(keep_clock_floor(*store));
    announce = BRINDO_TRY(meta_get(*store, meta_key::kSyncNew)).has_value();
  }
  // Without space steps nothing goes to a space, so no row may be recorded as sent there.
  if (options.spaces == nullptr) outgoing.shares.clear();

  const std::vector<SealedBatch> batches =
      BRINDO_TRY(seal_account_batches(shared, secret, outgoing.account, announce, report));
  std::vector<std::pair<std::int64_t, const RemoteChange*>> pushed_batches;
  std::vector<PushReceipt> receipts;
  for (const SealedBatch& batch : batches) {
    PushReceipt receipt;
    const std::int64_t seq =
        BRINDO_TRY(with_context(push_account(client, batch.envelope, &receipt), "sending changes"));
    receipts.push_back(std::move(receipt));
    if (batch.last != nullptr) pushed_batches.emplace_back(seq, batch.last);
  }
  const bool pushed = !batches.empty();

  SpaceRunContext spaces{shared, client, person, start.device_id, options.files_folder, report};
  std::vector<EndedShare> ended;
  if (options.spaces != nullptr)
    ended = BRINDO_TRY(options.spaces->push_batches(spaces, outgoing.shares));

  // The batches this run pushed come back in its pull; those the store holds need no reading.
  std::vector<std::int64_t> held_own;
  {
    auto store = BRINDO_TRY(lock_store(shared));
    BRINDO_TRY(mark_changes_synced(*store, outgoing));
    for (const auto& [seq, last] : pushed_batches)
      if (BRINDO_TRY(store_holds_change(*store, *last))) held_own.push_back(seq);
    if (pushed) {
      BRINDO_TRY(meta_set(*store, meta_key::kSyncSentTo, account));
      BRINDO_TRY(meta_set(*store, meta_key::kSyncNew, std::nullopt));
      for (const PushReceipt& receipt : receipts)
        BRINDO_TRY(note_pushed(*store, account_log_keys(), receipt));
    }
    if (options.spaces != nullptr && !ended.empty())
      BRINDO_TRY(options.spaces->end_shares(*store, ended));
  }

  bool paused = false;
  {
    auto store = BRINDO_TRY(lock_store(shared));
    paused = uploads_paused(BRINDO_TRY(meta_get(*store, meta_key::kFilesFullAt)), store->now_ms());
  }
  report.files_full = report.files_full || (paused && options.files_folder.has_value());
  if (options.files_folder) {
    if (!paused)
      BRINDO_TRY(upload_account_files(shared, client, secret, *options.files_folder, report));
    if (options.spaces != nullptr) BRINDO_TRY(options.spaces->upload_files(spaces));
  }

  bool behind = BRINDO_TRY(
      pull_account_pages(AccountPull{shared, client, secret, start.device_id, options.files_folder,
                                     held_own, options.spaces != nullptr},
                         report));
  if (options.spaces != nullptr) behind = BRINDO_TRY(options.spaces->pull_spaces(spaces)) || behind;
  return behind;
}

}  // namespace

Result<SyncReport> run_sync(SharedStore& shared, const SyncRunOptions& options) {
  SyncReport report;
  const RunStart start = BRINDO_TRY(read_start(shared));
  bool again = BRINDO_TRY(run_pass(shared, options, start, report));
  // A pull that moved rows into a shared project or out of one leaves them to send: the run
  // sends them now rather than with the next one, which may never come on this device.
  if (!again && options.spaces != nullptr && report.applied > 0) {
    auto store = BRINDO_TRY(lock_store(shared));
    again = BRINDO_TRY(shares_out_of_step(*store));
  }
  if (again) BRINDO_TRY(run_pass(shared, options, start, report));

  const std::string account = account_id(start.settings.secret);
  auto store = BRINDO_TRY(lock_store(shared));
  if (report.sent > 0 || report.received > 0 || report.files > 0)
    BRINDO_TRY(meta_set(*store, meta_key::kSyncLast, store->now_rfc3339()));
  if (BRINDO_TRY(meta_get(*store, meta_key::kSyncSentTo)) != account &&
      !BRINDO_TRY(any_unsynced(*store)))
    BRINDO_TRY(meta_set(*store, meta_key::kSyncSentTo, account));
  return report;
}

}  // namespace brindo
