#pragma once
// The shared projects' steps of a sync run: every active share's batch sealed under its space
// key and pushed to its space; the shares the server refused ended; the shares' attachment
// uploads; and every active share's space pulled page by page and applied through the gate of
// space_apply.h.
//
// A space pull differs from the account pull: a blob that does not open or read is skipped and
// the position moves past it; files are written after the page's changes, under the store, as
// pulled_file_fate (held_files.h) says: written, held with a row that waits, or passed over; a
// file that fails to write is dropped.

#include "sync/space_sync.h"
#include "sync/sync_run.h"

namespace brindo {

class SharedSpaces final : public SpaceSync {
 public:
  [[nodiscard]] Status before_collect(Store& store) override;
  [[nodiscard]] Result<std::vector<EndedShare>> push_batches(
      SpaceRunContext& run, const std::vector<ShareBatch>& batches) override;
  [[nodiscard]] Status end_shares(Store& store, const std::vector<EndedShare>& ended) override;
  [[nodiscard]] Status upload_files(SpaceRunContext& run) override;
  [[nodiscard]] Result<bool> pull_spaces(SpaceRunContext& run) override;
};

// The process's one set of space steps (they keep no state of their own).
SpaceSync& shared_space_steps();

// `run` with the process's space steps filled in when it names none: what every sync run of the
// application (the sync loop's and the share operations') is given, so that shared projects
// travel with it.
SyncRunOptions with_space_steps(SyncRunOptions run);

}  // namespace brindo
