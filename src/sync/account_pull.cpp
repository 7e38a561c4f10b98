#include "sync/account_pull.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/base/base64.h"
#include "core/store/meta_keys.h"
#include "core/store/remote.h"
#include "sync/envelope.h"
#include "sync/file_transfer.h"
#include "sync/log_position.h"
#include "sync/payload_records.h"

namespace brindo {
namespace {

// What one account page brought once it is read.
struct PulledPage {
  std::vector<RemoteChange> changes;           // from the other devices, in order
  std::vector<std::vector<RemoteChange>> own;  // this device's batches that came back
  std::vector<std::string> files;              // ids of files written to the attachments folder
  std::vector<std::string> skipped;            // a line for each item passed over
  std::vector<std::int64_t> unopened;          // seqs of blobs sealed under another key
  bool opened = false;                         // some blob of the page opened
  std::int64_t after = 0;

  bool damaged() const { return !skipped.empty() || !unopened.empty(); }
};

std::string item_line(const PullItem& item, const std::string& why) {
  return "Passed over item " + std::to_string(item.seq) + " of the account's log from device " +
         item.device + ": " + why;
}

// The errors of a received file that only that file can cause.
bool is_bad_file(const Error& error) {
  return error.cause() == nullptr &&
         (error.message() == kBadPulledPath || error.message() == kBadPulledData);
}

Status read_other_item(const PullItem& item, Bytes payload, const AccountPull& pull,
                       PulledPage& page) {
  if (is_change_batch(payload)) {
    auto changes = read_change_batch(payload);
    if (!changes) {
      page.skipped.push_back(item_line(item, "its changes do not read: " + changes.error().full()));
      return {};
    }
    std::move(changes->begin(), changes->end(), std::back_inserter(page.changes));
    return {};
  }
  auto blob = read_file_blob(payload);
  if (!blob) {
    page.skipped.push_back(item_line(item, "it does not read: " + blob.error().full()));
    return {};
  }
  if (!pull.files_folder) return {};
  auto written = write_pulled_file(*pull.files_folder, *blob);
  if (!written) {
    if (!is_bad_file(written.error())) return fail(std::move(written).error());
    page.skipped.push_back(item_line(
        item, "the file \"" + blob->path + "\" was not written: " + written.error().message()));
    return {};
  }
  page.files.push_back(std::move(blob->file));
  return {};
}

Result<PulledPage> read_page(const std::vector<PullItem>& items, std::int64_t after,
                             const AccountPull& pull) {
  PulledPage page;
  page.after = after;
  for (const PullItem& item : items) {
    page.after = std::max(page.after, item.seq);
    const bool own = item.device == pull.device;
    if (own &&
        std::find(pull.held_own.begin(), pull.held_own.end(), item.seq) != pull.held_own.end()) {
      page.opened = true;  // sealed under this secret by this very run
      continue;
    }
    const auto wire = base64_decode(item.blob);
    if (!wire) {
      if (!own) page.skipped.push_back(item_line(item, "bad data from sync server"));
      continue;
    }
    auto payload = open_envelope(pull.secret, *wire);
    if (!payload) {
      if (own) continue;
      if (payload.error().message() == kUndecryptable)
        page.unopened.push_back(item.seq);
      else
        page.skipped.push_back(item_line(item, payload.error().full()));
      continue;
    }
    page.opened = true;
    if (own) {
      // Only change batches can bring back what a rolled-back store lost.
      if (!is_change_batch(*payload)) continue;
      auto changes = read_change_batch(*payload);
      if (changes && !changes->empty()) page.own.push_back(std::move(*changes));
      continue;
    }
    BRINDO_TRY(read_other_item(item, std::move(*payload), pull, page));
  }
  return page;
}

// Pulls and reads the page after `after`; an empty page comes back with `after` unmoved.
Result<PulledPage> fetch_page(const AccountPull& pull, std::int64_t after) {
  const auto items = BRINDO_TRY(with_context(pull_account(pull.client, after), "fetching changes"));
  if (items.empty()) {
    PulledPage empty;
    empty.after = after;
    return empty;
  }
  // A server that never moves past the position would keep the pull going for ever.
  if (std::none_of(items.begin(), items.end(),
                   [after](const PullItem& i) { return i.seq > after; }))
    return fail(Error::wrap("fetching changes", Error("bad reply from sync server")));
  return read_page(items, after, pull);
}

// Whether some blob of the log from `after` on opens under the secret; reads on until one does
// or the log ends.
Result<bool> log_opens_after(const AccountPull& pull, std::int64_t after) {
  for (;;) {
    const auto items =
        BRINDO_TRY(with_context(pull_account(pull.client, after), "fetching changes"));
    const std::int64_t before = after;
    for (const PullItem& item : items) {
      after = std::max(after, item.seq);
      const auto wire = base64_decode(item.blob);
      if (wire && open_envelope(pull.secret, *wire)) return true;
    }
    if (items.empty() || after == before) return false;
  }
}

std::string refused_line(const RemoteChange& change) {
  return "Passed over a change from device " + change.d + ": the " + change.f + " of the " +
         change.e + " " + change.i + " cannot be null.";
}

Status apply_page(const AccountPull& pull, const PulledPage& page, SyncReport& report) {
  auto store = BRINDO_TRY(lock_store(pull.shared));
  std::vector<RemoteChange> refused;
  for (const auto& batch : page.own)
    if (!BRINDO_TRY(store_holds_change(*store, batch.back())))
      report.applied += BRINDO_TRY(apply_remote_changes(*store, batch, false, &refused));
  report.applied += BRINDO_TRY(apply_remote_changes(*store, page.changes, false, &refused));
  report.received += page.changes.size();
  for (const std::string& line : page.skipped) note_skipped(report, line);
  for (const RemoteChange& change : refused) note_skipped(report, refused_line(change));
  for (const std::string& id : page.files) {
    BRINDO_TRY(meta_set(*store, meta_key::file_up(id), std::string("1")));
    ++report.files;
  }
  return meta_set(*store, meta_key::kSyncAfter, std::to_string(page.after));
}

}  // namespace

Result<bool> store_holds_change(Store& store, const RemoteChange& change) {
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "SELECT 1 FROM changes WHERE entity = ?1 AND entity_id = ?2 AND field = ?3 AND hlc = ?4 "
      "LIMIT 1"));
  const auto found =
      BRINDO_TRY(query_optional(*stmt, {change.e, change.i, change.f, change.h},
                                [](const Statement& s) { return s.get<std::int64_t>(0); }));
  return found.has_value();
}

Status pull_account_pages(const AccountPull& pull, SyncReport& report) {
  for (;;) {
    std::int64_t after = 0;
    {
      auto store = BRINDO_TRY(lock_store(pull.shared));
      after = BRINDO_TRY(read_log_position(*store, meta_key::kSyncAfter));
    }
    PulledPage page = BRINDO_TRY(fetch_page(pull, after));
    if (page.after == after) return {};
    // Damage on the way heals on a second look; damage kept in the log does not.
    if (page.damaged()) page = BRINDO_TRY(fetch_page(pull, after));

    if (!page.unopened.empty()) {
      // Blobs sealed under another key are damaged ones as long as other blobs of the log
      // open; when none does, the sync code itself is wrong, and nothing moves.
      if (!page.opened && !BRINDO_TRY(log_opens_after(pull, page.after)))
        return fail(std::string(kUndecryptable));
      for (const std::int64_t seq : page.unopened)
        page.skipped.push_back("Passed over item " + std::to_string(seq) +
                               " of the account's log: it could not be decrypted, though the "
                               "log's other items can.");
    }
    BRINDO_TRY(apply_page(pull, page, report));
  }
}

}  // namespace brindo
