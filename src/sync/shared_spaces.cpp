#include "sync/shared_spaces.h"

#include <algorithm>
#include <span>
#include <string>
#include <utility>

#include "core/base/base64.h"
#include "core/store/meta_keys.h"
#include "sync/change_batches.h"
#include "sync/envelope.h"
#include "sync/file_transfer.h"
#include "sync/held_files.h"
#include "sync/log_memory.h"
#include "sync/log_position.h"
#include "sync/payload_records.h"
#include "sync/send_facts.h"
#include "sync/share_end.h"
#include "sync/share_lookup.h"
#include "sync/space_apply.h"
#include "sync/space_memory.h"
#include "sync/sync_run.h"

namespace brindo {
namespace {

Result<SyncKey> key_of(SharedStore& shared, std::string_view space) {
  auto store = BRINDO_TRY(lock_store(shared));
  return space_key_of_share(*store, space);
}

// Pushes one batch in chunks cut by count and size (a change too large for any chunk is named
// in the report and left out); gives the refusal that ended it, if any.
// Pushes the texts in order until the space refuses one (`refused` then says how); gives the
// receipts of the pushes the space took.
Result<std::vector<PushReceipt>> push_changes(SpaceRunContext& run, std::string_view space,
                                              const SyncKey& key,
                                              std::span<const std::string> texts,
                                              std::optional<EndedShare>& refused) {
  std::vector<PushReceipt> receipts;
  for (const std::string& text : texts) {
    const Bytes sealed = BRINDO_TRY(seal_envelope(key, to_bytes(text)));
    PushReceipt receipt;
    const SpacePushOutcome outcome = BRINDO_TRY(with_context(
        push_space(run.client, space, sealed, &receipt), "sending changes to a shared project"));
    if (outcome != SpacePushOutcome::Stored) {
      refused = EndedShare{std::string(space), std::string(share_state_text(outcome))};
      break;
    }
    receipts.push_back(std::move(receipt));
  }
  return receipts;
}

Result<std::optional<EndedShare>> push_batch(SpaceRunContext& run, const ShareBatch& batch) {
  const SyncKey key = BRINDO_TRY(key_of(run.shared, batch.space));
  const ChangeBatches chunks = BRINDO_TRY(cut_and_report(run.shared, batch.changes, run.report));
  {
    // Before the push: its answer may be lost while the space stores the rows.
    auto store = BRINDO_TRY(lock_store(run.shared));
    BRINDO_TRY(note_rows_sent(*store, batch.space, batch.entering));
  }
  std::optional<EndedShare> refused;
  const auto receipts = BRINDO_TRY(push_changes(run, batch.space, key, chunks.texts, refused));
  auto store = BRINDO_TRY(lock_store(run.shared));
  for (const PushReceipt& receipt : receipts)
    BRINDO_TRY(note_pushed(*store, space_log_keys(batch.space), receipt));
  return refused;
}

// One space page once its blobs are read.
struct SpacePage {
  std::vector<RemoteChange> changes;
  std::vector<std::pair<FileBlob, std::int64_t>> files;  // with the seqs of their blobs
  std::int64_t after = 0;
};

Result<SpacePage> read_space_page(const SpaceRunContext& run, const std::vector<PullItem>& items,
                                  std::int64_t after, const SyncKey& key) {
  SpacePage page;
  page.after = after;
  for (const PullItem& item : items) {
    page.after = std::max(page.after, item.seq);
    if (item.device == run.device_id) continue;
    const auto wire = base64_decode(item.blob);
    if (!wire) return fail("bad data from sync server");
    // A member's blob that does not open or read is passed over for good.
    auto payload = open_envelope(key, *wire);
    if (!payload) continue;
    if (is_change_batch(*payload)) {
      auto changes = read_change_batch(*payload);
      if (changes) std::move(changes->begin(), changes->end(), std::back_inserter(page.changes));
      continue;
    }
    if (!run.files_folder) continue;
    auto blob = read_file_blob(*payload);
    if (blob) page.files.emplace_back(std::move(*blob), item.seq);
  }
  return page;
}

// Applies a page, writes the files that belong to the project and moves the position, in one
// hold of the store. Sets `answer` when the page left something to send the space at once.
Status store_space_page(SpaceRunContext& run, const ActiveShare& share, const SpacePage& page,
                        const LogCheck& check, bool& answer) {
  auto store = BRINDO_TRY(lock_store(run.shared));
  BRINDO_TRY(keep_log_identity(*store, space_log_keys(share.id), check));
  const std::uint64_t applied =
      BRINDO_TRY(apply_space_changes(*store, share, run.person_id, page.changes, &answer));
  if (run.files_folder) {
    for (const auto& [blob, seq] : page.files) {
      const PulledFile fate = BRINDO_TRY(pulled_file_fate(*store, share, *run.files_folder, blob));
      if (fate == PulledFile::Hold) BRINDO_TRY(hold_file(*store, share.id, blob, seq));
      if (fate != PulledFile::Write) continue;
      if (!write_pulled_file(*run.files_folder, blob)) continue;
      BRINDO_TRY(
          meta_set(*store, meta_key::file_up_in_space(share.id, blob.file), upload_mark(seq)));
      ++run.report.files;
    }
    run.report.files += BRINDO_TRY(settle_held_files(*store, share, *run.files_folder));
  }
  BRINDO_TRY(meta_set(*store, meta_key::space_after(share.id), std::to_string(page.after)));
  run.report.received += page.changes.size();
  run.report.applied += applied;
  return {};
}

// The departures this device may have sent to the space: for every task or member that was
// ever put into the project here and is no longer a row of it, and for every dead step,
// completion or attachment of a task that still is, an "_out" under its place clock
// (send_facts.h), so that sending it again overrides nothing that came after. A member that
// never read a step's deletion may hold the step live under its task, and nothing else that
// this device sends again names it.
Result<std::vector<RemoteChange>> past_departures(Store& store, const ActiveShare& share,
                                                  std::string_view person) {
  const std::vector<RowKey> gone = BRINDO_TRY(rows_gone_from_project(store, share.project_id));
  std::vector<RemoteChange> out;
  out.reserve(gone.size());
  SendFactsReader facts(store, share.project_id);
  for (const RowKey& row : gone)
    if (auto clock = BRINDO_TRY(facts.departure(row)))
      out.push_back(RemoteChange{std::move(*clock), store.device_id, row.entity, row.entity_id,
                                 kOutField, Json(std::string(person))});
  return out;
}

// The server lost part of the space's log: what this device sent there goes again. Its past
// departures at once; the whole project with the run's next pass, since every row enters the
// space again; and the lost part of the log is read again.
Status send_space_again(SpaceRunContext& run, const ActiveShare& share, const SyncKey& key,
                        const LogCheck& check) {
  std::vector<RemoteChange> departures;
  {
    auto store = BRINDO_TRY(lock_store(run.shared));
    departures = BRINDO_TRY(past_departures(*store, share, run.person_id));
  }
  const ChangeBatches chunks = BRINDO_TRY(cut_and_report(run.shared, departures, run.report));
  std::optional<EndedShare> refused;
  BRINDO_TRY(push_changes(run, share.id, key, chunks.texts, refused));
  auto store = BRINDO_TRY(lock_store(run.shared));
  BRINDO_TRY(read_log_again(*store, space_log_keys(share.id), check));
  auto forget = BRINDO_TRY(store->conn.prepare_cached("DELETE FROM space_rows WHERE space = ?1"));
  BRINDO_TRY(forget->execute({share.id}));
  note_lost(run.report, behind_line("a shared project's log (space " + share.id + ")", check));
  return {};
}

// Gives true when the space's log was found behind this device.
Result<bool> pull_one_space(SpaceRunContext& run, const ActiveShare& share) {
  const SyncKey key = BRINDO_TRY(key_of(run.shared, share.id));
  const LogKeys keys = space_log_keys(share.id);
  bool behind = false;
  for (;;) {
    std::int64_t after = 0;
    KnownLog known;
    {
      auto store = BRINDO_TRY(lock_store(run.shared));
      after = BRINDO_TRY(read_log_position(*store, meta_key::space_after(share.id)));
      known = BRINDO_TRY(read_known_log(*store, keys));
    }
    const SpacePull pulled = BRINDO_TRY(with_context(
        pull_space(run.client, share.id, after, known.names()), "fetching a shared project"));
    if (pulled.outcome == SpacePullOutcome::Left) {
      auto store = BRINDO_TRY(lock_store(run.shared));
      BRINDO_TRY(end_share_refused(*store, share.id, "left"));
      return behind;
    }
    const LogCheck check = BRINDO_TRY(check_log_asking(
        known, pulled.log, after,
        [&run, &share](const LogNames& names, std::int64_t from) -> Result<LogIdentity> {
          auto asked = BRINDO_TRY(with_context(pull_space(run.client, share.id, from, names),
                                               "fetching a shared project"));
          return std::move(asked.log);
        }));
    if (check.finding == LogFinding::Behind) {
      BRINDO_TRY(send_space_again(run, share, key, check));
      behind = true;
      continue;
    }
    if (pulled.reply.blobs.empty()) {
      auto store = BRINDO_TRY(lock_store(run.shared));
      BRINDO_TRY(keep_log_identity(*store, keys, check));
      if (pulled.reply.closed) BRINDO_TRY(end_share(*store, share.id, "stopped"));
      return behind;
    }
    // A server that never moves past the position would keep this loop going for ever.
    const auto& blobs = pulled.reply.blobs;
    if (std::none_of(blobs.begin(), blobs.end(),
                     [after](const PullItem& i) { return i.seq > after; }))
      return fail(Error::wrap("fetching a shared project", Error("bad reply from sync server")));
    const SpacePage page = BRINDO_TRY(read_space_page(run, blobs, after, key));
    BRINDO_TRY(store_space_page(run, share, page, check, behind));
  }
}

// Gathers one share's unmarked attachments in one hold of the store; nothing when paused.
Result<std::vector<UploadCandidate>> space_candidates(SpaceRunContext& run,
                                                      const ActiveShare& share) {
  std::vector<UploadCandidate> candidates;
  auto store = BRINDO_TRY(lock_store(run.shared));
  if (uploads_paused(BRINDO_TRY(meta_get(*store, meta_key::files_full_at_in_space(share.id))),
                     store->now_ms()))
    return candidates;
  for (const RowKey& row : BRINDO_TRY(shared_project_rows(*store, share.project_id))) {
    if (row.entity != "attachment") continue;
    if (BRINDO_TRY(meta_get(*store, meta_key::file_up_in_space(share.id, row.entity_id)))) continue;
    auto path = BRINDO_TRY(attachment_stored_path(*store, row.entity_id));
    if (!path) continue;
    auto full = BRINDO_TRY(upload_path(*store, *run.files_folder, row.entity_id, run.report));
    if (full)
      candidates.push_back(UploadCandidate{row.entity_id, std::move(*path), std::move(*full)});
  }
  return candidates;
}

}  // namespace

Status SharedSpaces::before_collect(Store& store) { return forget_earlier_keys(store); }

Result<std::vector<EndedShare>> SharedSpaces::push_batches(SpaceRunContext& run,
                                                           const std::vector<ShareBatch>& batches) {
  std::vector<EndedShare> ended;
  for (const ShareBatch& batch : batches) {
    if (batch.changes.empty()) continue;
    auto refused = BRINDO_TRY(push_batch(run, batch));
    if (refused) ended.push_back(std::move(*refused));
  }
  return ended;
}

Status SharedSpaces::end_shares(Store& store, const std::vector<EndedShare>& ended) {
  for (const EndedShare& share : ended)
    BRINDO_TRY(end_share_refused(store, share.space, share.reason));
  return {};
}

Status SharedSpaces::upload_files(SpaceRunContext& run) {
  if (!run.files_folder) return {};
  std::vector<ActiveShare> shares;
  {
    auto store = BRINDO_TRY(lock_store(run.shared));
    shares = BRINDO_TRY(active_shares(*store));
  }
  for (const ActiveShare& share : shares) {
    const auto candidates = BRINDO_TRY(space_candidates(run, share));
    if (candidates.empty()) continue;
    const SyncKey key = BRINDO_TRY(key_of(run.shared, share.id));
    const FilePush push = [&run, &share](std::span<const std::uint8_t> sealed) -> Result<FileSent> {
      PushReceipt receipt;
      switch (BRINDO_TRY(push_space_file(run.client, share.id, sealed, &receipt))) {
        case SpaceFilePushOutcome::Sent:
          return FileSent{FileSendOutcome::Sent, std::move(receipt)};
        case SpaceFilePushOutcome::Full:
          return FileSent{FileSendOutcome::Full, {}};
        case SpaceFilePushOutcome::Gone:
          return FileSent{FileSendOutcome::Gone, {}};
      }
      return FileSent{FileSendOutcome::Gone, {}};
    };
    BRINDO_TRY(send_candidates(run.shared, candidates, key, push, space_log_keys(share.id),
                               meta_key::files_full_at_in_space(share.id), run.report));
  }
  return {};
}

Result<bool> SharedSpaces::pull_spaces(SpaceRunContext& run) {
  std::vector<ActiveShare> shares;
  {
    auto store = BRINDO_TRY(lock_store(run.shared));
    shares = BRINDO_TRY(active_shares(*store));
  }
  bool behind = false;
  for (const ActiveShare& share : shares) behind = BRINDO_TRY(pull_one_space(run, share)) || behind;
  // A move read from one space may have waited for a departure that a later space brought.
  auto store = BRINDO_TRY(lock_store(run.shared));
  for (const ActiveShare& share : BRINDO_TRY(active_shares(*store))) {
    run.report.applied += BRINDO_TRY(release_waiting_moves(*store, share, run.person_id, &behind));
    if (run.files_folder)
      run.report.files += BRINDO_TRY(settle_held_files(*store, share, *run.files_folder));
  }
  return behind;
}

SpaceSync& shared_space_steps() {
  static SharedSpaces steps;
  return steps;
}

SyncRunOptions with_space_steps(SyncRunOptions run) {
  if (run.spaces == nullptr) run.spaces = &shared_space_steps();
  return run;
}

}  // namespace brindo
