#pragma once
// Cutting a list of outgoing changes into the JSON texts of the batches that are sealed one per
// envelope. A batch ends before it would hold more than kChangesPerEnvelope changes or more
// than kBatchBytes of JSON, so every envelope opens on the receiver, whose limit on an opened
// payload (envelope.h) lies well above kBatchBytes. A change whose JSON alone passes
// kBatchBytes could never be opened anywhere: it goes into no batch and is named instead, so
// that the rest still travel.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "core/store/remote_change.h"
#include "core/store/store.h"
#include "sync/store_lock.h"
#include "sync/sync_report.h"

namespace brindo {

// Most changes one envelope carries, for the account and spaces alike.
inline constexpr std::size_t kChangesPerEnvelope = 20'000;
// Most bytes of batch JSON one envelope carries.
inline constexpr std::size_t kBatchBytes = std::size_t{16} << 20;

struct TooLargeChange {
  std::size_t index = 0;  // in the list that was cut
  std::size_t bytes = 0;  // its JSON text's length
};

struct ChangeBatches {
  std::vector<std::string> texts;  // JSON arrays of changes, together in the list's order
  std::vector<std::size_t> last;   // per text, the index in the list of its last change
  std::vector<TooLargeChange> too_large;
};

// Cuts `changes`, in their order, into batch texts byte for byte as seal_changes writes them.
// An empty list gives no text.
ChangeBatches cut_change_batches(std::span<const RemoteChange> changes,
                                 std::size_t max_changes = kChangesPerEnvelope,
                                 std::size_t max_bytes = kBatchBytes);

// The line that tells the user a change was not sent, naming the task (or project, area,
// context) whose field it is: `Not synced: 17.2 MiB in the notes of the task "Plan", more than
// one change may carry (16 MiB).` Reads titles from `store`; a row it cannot find is
// named by its kind and id.
std::string too_large_change_line(Store& store, const RemoteChange& change, std::size_t bytes);

// Cuts `changes` and names every change too large for a batch in `report` (see note_skipped),
// taking the store for the names only when there is one.
[[nodiscard]] Result<ChangeBatches> cut_and_report(SharedStore& shared,
                                                   std::span<const RemoteChange> changes,
                                                   SyncReport& report);

}  // namespace brindo
