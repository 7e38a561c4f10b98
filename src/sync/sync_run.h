#pragma once
// One complete exchange with the sync server: send the newest unsynced change of every field
// to the account, upload attachment files, then pull and apply what the user's other devices
// pushed since the last run. Every merge happens in the store, last writer wins per field.
//
// The store is taken in short steps and released before every exchange with the server, every
// sealing of a batch and every read of an attachment file, so the window and the other threads
// write in between; changes committed meanwhile stay unsynced and go with the next run.
// Runs never overlap: every caller holds the process-wide sync-run lock around the call.
//
// Failures return at once, and nothing earlier steps wrote is undone. What is pushed is marked
// synced only after every push succeeded, and the pull position moves only after a page was
// applied, so a failed run loses nothing: the next one sends and fetches the same again, and the
// receivers drop what they already hold by last writer wins. Context texts of the errors:
// "checking the sync code", "sending changes", "sending a file", "fetching changes".

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/base/error.h"
#include "net/http_transport.h"
#include "sync/change_batches.h"
#include "sync/outgoing_changes.h"
#include "sync/space_sync.h"
#include "sync/store_lock.h"
#include "sync/sync_report.h"

namespace brindo {

struct SyncRunOptions {
  // The attachments folder; without one no file is sent, and a pulled file is read but dropped.
  std::optional<std::filesystem::path> files_folder;
  // The HTTP agent of the run's client; sync_agent() when null.
  std::shared_ptr<HttpTransport> agent;
  // The shared projects' steps; none leaves the spaces alone.
  SpaceSync* spaces = nullptr;
};

// Items passed over so that the rest goes on (a change too large for any envelope, a damaged
// blob, a change the store cannot take, a received file outside the attachments folder) are
// named in report.skipped and on standard error (account_pull.h, change_batches.h).
//
// Errors: "database lock poisoned", "Sync is not turned on", "That sync code is not valid", the
// store's, the client's (with the context texts above), sealing errors, the envelope's message
// when nothing in the log opens under the sync secret, the file system's, and "fetching
// changes: bad reply from sync server" for a page that does not move past the position asked
// for.
[[nodiscard]] Result<SyncReport> run_sync(SharedStore& shared, const SyncRunOptions& options = {});

}  // namespace brindo
