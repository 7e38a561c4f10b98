#pragma once
// The sync operations the sync loop and the change listener call: one sync run and one long
// poll. ServerSync is the real pair over the sync library; tests wrap it to watch the rhythm.

#include <filesystem>
#include <memory>
#include <stop_token>

#include "commands/store_access/app_state.h"
#include "core/base/error.h"
#include "net/http_transport.h"
#include "sync/sync_report.h"

namespace brindo {

class SyncBackend {
 public:
  virtual ~SyncBackend() = default;
  // One sync run (run_sync) with the attachments folder `files`; takes the store lock itself,
  // step by step. The caller holds the sync-run lock.
  [[nodiscard]] virtual Result<SyncReport> run(AppState& state,
                                               const std::filesystem::path& files) = 0;
  // One long poll (wait_for_remote_changes): whether any watched log has new blobs.
  [[nodiscard]] virtual Result<bool> wait(AppState& state) = 0;
  // The program is ending: a run or poll in flight ends at once (with an error) and every later
  // one fails. Any thread.
  virtual void stop() = 0;
};

// run_sync and wait_for_remote_changes of the sync library, through `agent`; when null, through
// a libcurl client of its own for each run and poll, with the 60-second deadline, which stop()
// ends (stop() does not reach a given agent).
class ServerSync final : public SyncBackend {
 public:
  explicit ServerSync(std::shared_ptr<HttpTransport> agent = nullptr) : agent_(std::move(agent)) {}
  Result<SyncReport> run(AppState& state, const std::filesystem::path& files) override;
  Result<bool> wait(AppState& state) override;
  void stop() override { stop_.request_stop(); }

 private:
  std::shared_ptr<HttpTransport> agent();

  std::shared_ptr<HttpTransport> agent_;
  std::stop_source stop_;
};

}  // namespace brindo
