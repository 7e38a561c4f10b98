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
// their changes (a power cut rolled the store back after the push) and passed over otherwise;
// those the run itself pushed, whose changes the store is known to hold, are passed over unread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "core/base/error.h"
#include "core/store/remote_change.h"
#include "core/store/store.h"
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
  // Seqs of this device's batches whose changes the store holds (those the run pushed).
  std::span<const std::int64_t> held_own = {};
  // Whether the run carries the shared projects' spaces: a row of a shared project that
  // another device of the account changed is then sent to its space again (its author may not
  // have known it was shared).
  bool spaces = false;
};

// True when the store logs `change` (its row, field and clock text). Given the last change of a
// batch this device pushed, it tells whether the store still holds the whole batch: commits are
// lost only from the end. Errors: the store's.
[[nodiscard]] Result<bool> store_holds_change(Store& store, const RemoteChange& change);

// Pulls and applies pages until the server gives an empty one. Every pull names the log ids
// this device knows (log_memory.h). When the server's log turns out to have lost part of what
// this device read or pushed, or the server no longer knows the account this device read from
// it, the lost part is read again and every change of the store is unsynced again (and a lost
// account announced again), with one line in report.lost; the result is then true, and the
// caller's next pushes give the server back what it lost.
//
// Errors: the client's with the context "fetching changes", "fetching changes: bad reply from
// sync server" for a page that does not move past the position, the envelope's for a log in
// which nothing opens, the store's, and the file system's for a received file.
[[nodiscard]] Result<bool> pull_account_pages(const AccountPull& pull, SyncReport& report);

}  // namespace brindo
