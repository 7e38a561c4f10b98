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
#include "sync/log_position.h"
#include "sync/payload_records.h"
#include "sync/share_end.h"
#include "sync/share_lookup.h"
#include "sync/space_apply.h"
#include "sync/sync_run.h"

namespace brindo {
namespace {

Result<SyncKey> key_of(SharedStore& shared, std::string_view space) {
  auto store = BRINDO_TRY(lock_store(shared));
  return space_key_of_share(*store, space);
}

// Pushes one batch in chunks cut by count and size (a change too large for any chunk is named
// in the report and left out); gives the refusal that ended it, if any.
Result<std::optional<EndedShare>> push_batch(SpaceRunContext& run, const ShareBatch& batch) {
  const SyncKey key = BRINDO_TRY(key_of(run.shared, batch.space));
  const ChangeBatches chunks = BRINDO_TRY(cut_and_report(run.shared, batch.changes, run.report));
  for (const std::string& chunk : chunks.texts) {
    const Bytes sealed = BRINDO_TRY(seal_envelope(key, to_bytes(chunk)));
    const SpacePushOutcome outcome = BRINDO_TRY(with_context(
        push_space(run.client, batch.space, sealed), "sending changes to a shared project"));
    if (outcome != SpacePushOutcome::Stored)
      return EndedShare{batch.space, std::string(share_state_text(outcome))};
  }
  return std::nullopt;
}

// One space page once its blobs are read.
struct SpacePage {
  std::vector<RemoteChange> changes;
  std::vector<FileBlob> files;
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
    if (blob) page.files.push_back(std::move(*blob));
  }
  return page;
}

// Applies a page, writes the files that belong to the project and moves the position, in one
// hold of the store.
Status store_space_page(SpaceRunContext& run, const ActiveShare& share, const SpacePage& page) {
  auto store = BRINDO_TRY(lock_store(run.shared));
  const std::uint64_t applied =
      BRINDO_TRY(apply_space_changes(*store, share, run.person_id, page.changes));
  if (run.files_folder) {
    for (const FileBlob& blob : page.files) {
      if (!BRINDO_TRY(space_file_matches(*store, share, blob.file, blob.path))) continue;
      if (!write_pulled_file(*run.files_folder, blob)) continue;
      BRINDO_TRY(
          meta_set(*store, meta_key::file_up_in_space(share.id, blob.file), std::string("1")));
      ++run.report.files;
    }
  }
  BRINDO_TRY(meta_set(*store, meta_key::space_after(share.id), std::to_string(page.after)));
  run.report.received += page.changes.size();
  run.report.applied += applied;
  return {};
}

Status pull_one_space(SpaceRunContext& run, const ActiveShare& share) {
  const SyncKey key = BRINDO_TRY(key_of(run.shared, share.id));
  for (;;) {
    std::int64_t after = 0;
    {
      auto store = BRINDO_TRY(lock_store(run.shared));
      after = BRINDO_TRY(read_log_position(*store, meta_key::space_after(share.id)));
    }
    const SpacePull pulled = BRINDO_TRY(
        with_context(pull_space(run.client, share.id, after), "fetching a shared project"));
    if (pulled.outcome == SpacePullOutcome::Left) {
      auto store = BRINDO_TRY(lock_store(run.shared));
      return end_share(*store, share.id, "left");
    }
    if (pulled.reply.blobs.empty()) {
      if (!pulled.reply.closed) return {};
      auto store = BRINDO_TRY(lock_store(run.shared));
      return end_share(*store, share.id, "stopped");
    }
    // A server that never moves past the position would keep this loop going for ever.
    const auto& blobs = pulled.reply.blobs;
    if (std::none_of(blobs.begin(), blobs.end(),
                     [after](const PullItem& i) { return i.seq > after; }))
      return fail(Error::wrap("fetching a shared project", Error("bad reply from sync server")));
    const SpacePage page = BRINDO_TRY(read_space_page(run, blobs, after, key));
    BRINDO_TRY(store_space_page(run, share, page));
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
  for (const EndedShare& share : ended) BRINDO_TRY(end_share(store, share.space, share.reason));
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
    const FilePush push =
        [&run, &share](std::span<const std::uint8_t> sealed) -> Result<FileSendOutcome> {
      switch (BRINDO_TRY(push_space_file(run.client, share.id, sealed))) {
        case SpaceFilePushOutcome::Sent:
          return FileSendOutcome::Sent;
        case SpaceFilePushOutcome::Full:
          return FileSendOutcome::Full;
        case SpaceFilePushOutcome::Gone:
          return FileSendOutcome::Gone;
      }
      return FileSendOutcome::Gone;
    };
    const auto mark = [&share](const std::string& id) {
      return meta_key::file_up_in_space(share.id, id);
    };
    BRINDO_TRY(send_candidates(run.shared, candidates, key, push, mark,
                               meta_key::files_full_at_in_space(share.id), run.report));
  }
  return {};
}

Status SharedSpaces::pull_spaces(SpaceRunContext& run) {
  std::vector<ActiveShare> shares;
  {
    auto store = BRINDO_TRY(lock_store(run.shared));
    shares = BRINDO_TRY(active_shares(*store));
  }
  for (const ActiveShare& share : shares) BRINDO_TRY(pull_one_space(run, share));
  return {};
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
