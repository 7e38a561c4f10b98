#include "sync/sync_run.h"

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/store/remote.h"
#include "core/store/unsynced.h"
#include "sync/base64.h"
#include "sync/envelope.h"
#include "sync/file_transfer.h"
#include "sync/log_position.h"
#include "sync/payload_records.h"
#include "sync/sync_client.h"
#include "sync/sync_switch.h"

namespace brindo {
namespace {

struct RunStart {
  SyncSettings settings;
  std::string device_id;
};

Result<RunStart> read_start(StoreLock& shared) {
  auto store = BRINDO_TRY(lock_store(shared));
  auto settings = BRINDO_TRY(read_sync_settings(*store));
  if (!settings) return fail("Sync is not turned on");
  return RunStart{std::move(*settings), store->device_id};
}

Status probe_code(StoreLock& shared, SyncClient& client) {
  std::int64_t after = 0;
  {
    auto store = BRINDO_TRY(lock_store(shared));
    if (!BRINDO_TRY(meta_get(*store, "sync_check"))) return {};
    after = BRINDO_TRY(read_log_position(*store, "sync_after"));
  }
  BRINDO_TRY(with_context(pull_account(client, after), "checking the sync code"));
  auto store = BRINDO_TRY(lock_store(shared));
  return meta_set(*store, "sync_check", std::nullopt);
}

// Seals every chunk first, so that a sealing failure pushes nothing.
Result<std::vector<Bytes>> seal_chunks(const SyncKey& key, std::span<const RemoteChange> changes,
                                       bool announce) {
  std::vector<Bytes> sealed;
  if (changes.empty()) {
    if (announce) sealed.push_back(BRINDO_TRY(seal_changes(key, changes)));
    return sealed;
  }
  for (std::size_t at = 0; at < changes.size(); at += kChangesPerEnvelope)
    sealed.push_back(BRINDO_TRY(
        seal_changes(key, changes.subspan(at, std::min(kChangesPerEnvelope, changes.size() - at)))));
  return sealed;
}

// What one account page brought once it is read.
struct PulledPage {
  std::vector<RemoteChange> changes;
  std::vector<std::string> files;  // ids of files written to the attachments folder
  std::int64_t after = 0;
};

Result<PulledPage> read_account_page(const std::vector<PullItem>& items, std::int64_t after,
                                     const SyncKey& secret, const std::string& device,
                                     const std::optional<std::filesystem::path>& folder) {
  PulledPage page;
  page.after = after;
  for (const PullItem& item : items) {
    page.after = std::max(page.after, item.seq);
    if (item.device == device) continue;
    const auto wire = base64_decode(item.blob);
    if (!wire) return fail("bad data from sync server");
    const Bytes payload = BRINDO_TRY(open_envelope(secret, *wire));
    if (is_change_batch(payload)) {
      auto changes = BRINDO_TRY(read_change_batch(payload));
      std::move(changes.begin(), changes.end(), std::back_inserter(page.changes));
      continue;
    }
    FileBlob blob = BRINDO_TRY(read_file_blob(payload));
    if (!folder) continue;
    BRINDO_TRY(write_pulled_file(*folder, blob));
    page.files.push_back(std::move(blob.file));
  }
  return page;
}

Status pull_account_pages(StoreLock& shared, SyncClient& client, const SyncKey& secret,
                          const std::string& device,
                          const std::optional<std::filesystem::path>& folder, SyncReport& report) {
  for (;;) {
    std::int64_t after = 0;
    {
      auto store = BRINDO_TRY(lock_store(shared));
      after = BRINDO_TRY(read_log_position(*store, "sync_after"));
    }
    const auto items = BRINDO_TRY(with_context(pull_account(client, after), "fetching changes"));
    if (items.empty()) return {};
    // A server that never moves past the position would keep this loop going for ever.
    if (std::none_of(items.begin(), items.end(), [after](const PullItem& i) { return i.seq > after; }))
      return fail(Error::wrap("fetching changes", Error("bad reply from sync server")));
    const PulledPage page = BRINDO_TRY(read_account_page(items, after, secret, device, folder));

    auto store = BRINDO_TRY(lock_store(shared));
    report.applied += BRINDO_TRY(apply_remote_changes(*store, page.changes, false));
    report.received += page.changes.size();
    for (const std::string& id : page.files) {
      BRINDO_TRY(meta_set(*store, "file_up:" + id, std::string("1")));
      ++report.files;
    }
    BRINDO_TRY(meta_set(*store, "sync_after", std::to_string(page.after)));
  }
}

}  // namespace

Result<SyncReport> run_sync(StoreLock& shared, const SyncRunOptions& options) {
  SyncReport report;
  const RunStart start = BRINDO_TRY(read_start(shared));
  const SyncKey& secret = start.settings.secret;
  SyncClient client = sync_client(start.settings.url, secret, start.device_id, options.agent);
  const std::string account = account_id(secret);

  BRINDO_TRY(probe_code(shared, client));

  const std::string person = person_id(secret);
  OutgoingChanges outgoing;
  bool announce = false;
  {
    auto store = BRINDO_TRY(lock_store(shared));
    const auto stored_person = BRINDO_TRY(meta_get(*store, "person"));
    if (stored_person != person) BRINDO_TRY(meta_set(*store, "person", person));
    outgoing = BRINDO_TRY(collect_outgoing_changes(*store, person));
    announce = BRINDO_TRY(meta_get(*store, "sync_new")).has_value();
  }
  // Without space steps nothing goes to a space, so no row may be recorded as sent there.
  if (options.spaces == nullptr) outgoing.shares.clear();

  const std::vector<Bytes> envelopes = BRINDO_TRY(seal_chunks(secret, outgoing.account, announce));
  for (const Bytes& envelope : envelopes)
    BRINDO_TRY(with_context(push_account(client, envelope), "sending changes"));
  report.sent = outgoing.account.size();
  const bool pushed = !envelopes.empty();

  SpaceRunContext spaces{shared, client, person, start.device_id, options.files_folder, report};
  std::vector<EndedShare> ended;
  if (options.spaces != nullptr)
    ended = BRINDO_TRY(options.spaces->push_batches(spaces, outgoing.shares));

  {
    auto store = BRINDO_TRY(lock_store(shared));
    BRINDO_TRY(mark_changes_synced(*store, outgoing));
    if (pushed) {
      BRINDO_TRY(meta_set(*store, "sync_sent_to", account));
      BRINDO_TRY(meta_set(*store, "sync_new", std::nullopt));
    }
    if (options.spaces != nullptr && !ended.empty())
      BRINDO_TRY(options.spaces->end_shares(*store, ended));
  }

  bool paused = false;
  {
    auto store = BRINDO_TRY(lock_store(shared));
    paused = uploads_paused(BRINDO_TRY(meta_get(*store, "files_full_at")), store->now_ms());
  }
  report.files_full = paused && options.files_folder.has_value();
  report.files = 0;
  if (options.files_folder) {
    if (!paused)
      BRINDO_TRY(upload_account_files(shared, client, secret, *options.files_folder, report));
    if (options.spaces != nullptr) BRINDO_TRY(options.spaces->upload_files(spaces));
  }

  BRINDO_TRY(pull_account_pages(shared, client, secret, start.device_id, options.files_folder,
                                report));
  if (options.spaces != nullptr) BRINDO_TRY(options.spaces->pull_spaces(spaces));

  auto store = BRINDO_TRY(lock_store(shared));
  if (report.sent > 0 || report.received > 0 || report.files > 0)
    BRINDO_TRY(meta_set(*store, "sync_last", store->now_rfc3339()));
  if (BRINDO_TRY(meta_get(*store, "sync_sent_to")) != account &&
      BRINDO_TRY(unsynced_changes(*store)).changes.empty())
    BRINDO_TRY(meta_set(*store, "sync_sent_to", account));
  return report;
}

}  // namespace brindo
