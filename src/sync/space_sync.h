#pragma once
// Where the shared projects' spaces come into a sync run. The run does the account's work
// itself and calls these steps at their places; a run given none leaves every space alone and
// records no space as having received anything.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/store/store.h"
#include "sync/outgoing_changes.h"
#include "sync/store_lock.h"
#include "sync/sync_client.h"
#include "sync/sync_report.h"

namespace brindo {

// A share the server refused a push for, with the state it ends in ("left" or "stopped").
struct EndedShare {
  std::string space;
  std::string reason;
};

// What the run hands to its space steps.
struct SpaceRunContext {
  SharedStore& shared;
  SyncClient& client;
  std::string person_id;
  std::string device_id;
  const std::optional<std::filesystem::path>& files_folder;
  SyncReport& report;
};

class SpaceSync {
 public:
  virtual ~SpaceSync() = default;
  // Under the store, right before the run collects what to send: what the spaces need done
  // first (forgetting what earlier versions kept).
  [[nodiscard]] virtual Status before_collect(Store& store) = 0;
  // Right after the account push: seals and pushes every batch that has changes to its space.
  // Gives the shares the server refused.
  [[nodiscard]] virtual Result<std::vector<EndedShare>> push_batches(
      SpaceRunContext& run, const std::vector<ShareBatch>& batches) = 0;
  // In the run's marking hold of the store, after the changes are marked: ends `ended` in order.
  [[nodiscard]] virtual Status end_shares(Store& store, const std::vector<EndedShare>& ended) = 0;
  // After the account's uploads (only with an attachments folder): the shares' uploads.
  [[nodiscard]] virtual Status upload_files(SpaceRunContext& run) = 0;
  // After the account pull: pulls and applies every active share's space. Gives true when a
  // space's log turned out to have lost part of what this device read or pushed, or when a
  // page left rows the space should hear of again: what to send there is then made ready for
  // the run's next pass.
  [[nodiscard]] virtual Result<bool> pull_spaces(SpaceRunContext& run) = 0;
};

}  // namespace brindo
