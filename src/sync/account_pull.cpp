#include "sync/account_pull.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/base/base64.h"
#include "core/store/meta_keys.h"
#include "core/store/remote.h"
#include "core/store/unsynced.h"
#include "sync/envelope.h"
#include "sync/file_transfer.h"
#include "sync/log_memory.h"
#include "sync/log_position.h"
#include "sync/outgoing_changes.h"
#include "sync/payload_records.h"
#include "sync/share_end.h"
#include "sync/shared_rows.h"
#include "sync/task_place_merge.h"

namespace brindo {
namespace {

// What one account page brought once it is read.
struct PulledPage {
  std::vector<RemoteChange> changes;  // from the other devices, in order
  RowSet authored;  // rows of the public changes made on the device that pushed them
  std::vector<std::vector<RemoteChange>> own;  // this device's batches that came back
  // Files written to the attachments folder: their ids and the seqs of their blobs.
  std::vector<std::pair<std::string, std::int64_t>> files;
  std::vector<std::string> skipped;    // a line for each item passed over
  std::vector<std::int64_t> unopened;  // seqs of blobs sealed under another key
  bool opened = false;                 // some blob of the page opened
  std::int64_t after = 0;
  LogIdentity log;  // what the reply said of the log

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
    if (pull.spaces)
      for (const RemoteChange& c : *changes)
        if (c.d == item.device)
          if (const auto kind = parse_entity(c.e); kind && !is_private_field(*kind, c.f))
            page.authored.insert(RowKey{c.e, c.i});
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
  page.files.emplace_back(std::move(blob->file), item.seq);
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

// Pulls and reads the page after `after`, naming the log ids this device knows; an empty page
// comes back with `after` unmoved.
Result<PulledPage> fetch_page(const AccountPull& pull, std::int64_t after, const KnownLog& known) {
  auto fetched =
      with_context(pull_account_page(pull.client, after, known.names()), "fetching changes");
  if (!fetched) return fail(std::move(fetched).error());
  const auto& items = fetched->items;
  if (items.empty()) {
    PulledPage empty;
    empty.after = after;
    empty.log = std::move(fetched->log);
    return empty;
  }
  // A server that never moves past the position would keep the pull going for ever.
  if (std::none_of(items.begin(), items.end(),
                   [after](const PullItem& i) { return i.seq > after; }))
    return fail(Error::wrap("fetching changes", Error("bad reply from sync server")));
  PulledPage page = BRINDO_TRY(read_page(items, after, pull));
  page.log = std::move(fetched->log);
  return page;
}

// Whether a failed pull says that the server does not know the account at all.
bool is_unknown_account(const Error& error) {
  return error.cause() != nullptr && error.cause()->message() == kNoDeviceWithCode;
}

// The server lost part of the account's log (or the account itself): read it again from where
// it still holds everything, and make every change of this device's log go again.
Status send_account_again(const AccountPull& pull, const LogCheck& check, bool lost_account,
                          SyncReport& report) {
  auto store = BRINDO_TRY(lock_store(pull.shared));
  BRINDO_TRY(read_log_again(*store, account_log_keys(), check));
  BRINDO_TRY(store->conn.execute("UPDATE changes SET synced = 0 WHERE synced = 1"));
  // The first push to an account's log is what makes the account known to the server again.
  if (lost_account) BRINDO_TRY(meta_set(*store, meta_key::kSyncNew, std::string("1")));
  note_lost(report, behind_line("the account's log", check));
  return {};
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

// A batch of this device's own that the store lacked: the store was put back from an older copy
// of itself, and changed since as though the batch had never been made. Those later changes
// went out where their rows stood then (a task the batch moves into a shared project was still
// private), so they go again, to where the batch puts the rows. Later is past the batch's
// newest clock: a put-back store stamps past every clock it had sent.
Status send_later_edits_again(Store& store, const std::vector<RemoteChange>& batch) {
  std::string newest;
  std::set<std::pair<std::string, std::string>> rows;
  for (const RemoteChange& c : batch) {
    newest = std::max(newest, c.h);
    rows.emplace(c.e, c.i);
  }
  for (const auto& [entity, id] : rows) {
    BRINDO_TRY(send_own_changes_again(store, entity, id, newest));
    if (entity != "task") continue;
    for (const RowKey& child : BRINDO_TRY(task_children(store, id, false)))
      BRINDO_TRY(send_own_changes_again(store, child.entity, child.entity_id, newest));
  }
  return {};
}

Status apply_page(const AccountPull& pull, const PulledPage& page, const LogCheck& check,
                  SyncReport& report) {
  auto store = BRINDO_TRY(lock_store(pull.shared));
  BRINDO_TRY(keep_log_identity(*store, account_log_keys(), check));
  const ShareStates shares = BRINDO_TRY(read_share_states(*store));
  std::vector<RemoteChange> refused;
  for (const auto& batch : page.own) {
    if (BRINDO_TRY(store_holds_change(*store, batch.back()))) continue;
    report.applied += BRINDO_TRY(apply_remote_changes(*store, batch, false, &refused));
    BRINDO_TRY(send_later_edits_again(*store, batch));
  }
  report.applied += BRINDO_TRY(apply_remote_changes(*store, page.changes, false, &refused));
  for (const auto& batch : page.own) BRINDO_TRY(settle_merged_task_places(*store, batch));
  BRINDO_TRY(settle_merged_task_places(*store, page.changes));
  BRINDO_TRY(follow_share_states(*store, shares));
  report.received += page.changes.size();
  for (const std::string& line : page.skipped) note_skipped(report, line);
  for (const RemoteChange& change : refused) note_skipped(report, refused_line(change));
  for (const auto& [id, seq] : page.files) {
    BRINDO_TRY(meta_set(*store, meta_key::file_up(id), upload_mark(seq)));
    ++report.files;
  }
  if (!page.authored.empty()) BRINDO_TRY(send_rows_again(*store, page.authored));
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

Result<bool> pull_account_pages(const AccountPull& pull, SyncReport& report) {
  const LogKeys keys = account_log_keys();
  bool behind = false;
  for (;;) {
    std::int64_t after = 0;
    KnownLog known;
    {
      auto store = BRINDO_TRY(lock_store(pull.shared));
      after = BRINDO_TRY(read_log_position(*store, meta_key::kSyncAfter));
      known = BRINDO_TRY(read_known_log(*store, keys));
    }
    auto fetched = fetch_page(pull, after, known);
    if (!fetched && !behind && (!known.ids.empty() || !known.receipts.empty()) &&
        is_unknown_account(fetched.error())) {
      // This device read or pushed to the account's log on this server before: the server
      // lost it whole.
      BRINDO_TRY(send_account_again(pull, lost_whole_log(known, after), true, report));
      return true;
    }
    PulledPage page = BRINDO_TRY(std::move(fetched));
    const LogCheck check = BRINDO_TRY(
        check_log_asking(known, page.log, after,
                         [&pull](const LogNames& names, std::int64_t from) -> Result<LogIdentity> {
                           auto asked = BRINDO_TRY(with_context(
                               pull_account_page(pull.client, from, names), "fetching changes"));
                           return std::move(asked.log);
                         }));
    if (check.finding == LogFinding::Behind) {
      BRINDO_TRY(send_account_again(pull, check, false, report));
      behind = true;
      continue;
    }
    if (page.after == after) {
      if (check.finding != LogFinding::Same) {
        auto store = BRINDO_TRY(lock_store(pull.shared));
        BRINDO_TRY(keep_log_identity(*store, keys, check));
      }
      return behind;
    }
    // Damage on the way heals on a second look; damage kept in the log does not.
    if (page.damaged()) page = BRINDO_TRY(fetch_page(pull, after, known));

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
    BRINDO_TRY(apply_page(pull, page, check, report));
  }
}

}  // namespace brindo
