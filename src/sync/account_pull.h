#pragma once
// The account pull of a sync run: page after page of the blobs the user's devices pushed, each
// page read outside the store lock and applied under one hold of it before the position moves.
//
// One bad item never stops the pull for good. A blob that is not base64, does not open while
// other blobs of the log do, or does not read as a batch or a file; a change the store cannot
// take (null for a field that cannot be null); a received file whose path would leave the
// attachments folder or whose data is not base64: each is passed over with one line in
// report.skipped and on standard error, and the position moves past it. A page with such an
// item is fetched a second time first, so that damage on the way is never taken for damage in
// the log. When no blob of the page, nor any after it, opens under the sync secret the code
// itself is wrong, and the pull fails with the envelope's message without moving.
//
// This device's own blobs come back too. They are applied when the store no longer holds
// their changes (a power cut rolled the store back after the push) and passed over otherwise.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/base/error.h"
#include "sync/store_lock.h"
#include "sync/sync_client.h"
#include "sync/sync_key.h"
#include "sync/sync_report.h"

namespace brindo {

struct AccountPull {
  SharedStore& shared;
  SyncClient& client;
  const SyncKey& secret;
  std::string device;  // this device's id
  const std::optional<std::filesystem::path>& files_folder;
};

// Pulls and applies pages until the server gives an empty one. Errors: the client's with the
// context "fetching changes", "fetching changes: bad reply from sync server" for a page that
// does not move past the position, the envelope's for a log in which nothing opens, the
// store's, and the file system's for a received file.
[[nodiscard]] Status pull_account_pages(const AccountPull& pull, SyncReport& report);

}  // namespace brindo
