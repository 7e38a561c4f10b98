#pragma once
// What a batch of other devices' changes takes off the database before it writes many rows, in
// its open transaction, and puts back once it has written: the text index for the task and step
// rows it writes (text_index.h), and the indexes of every table of which it writes a good part
// (deferred_indexes.h), the change log's too, once the latest clocks of the batch's rows are read
// ahead (latest_clocks.h). A rollback undoes all of it with the batch.

#include <optional>
#include <span>
#include <vector>

#include "core/base/error.h"
#include "core/store/deferred_indexes.h"
#include "core/store/latest_clocks.h"
#include "core/store/remote_change.h"
#include "core/store/store.h"
#include "core/store/text_index.h"

namespace brindo {

struct BulkWrite {
  std::optional<PausedTextIndex> text_index;
  std::vector<DeferredIndexes> indexes;
  std::optional<ClockBook> clocks;  // read ahead when the change log's indexes are off
};

// Errors: the connection's.
[[nodiscard]] Result<BulkWrite> start_bulk_write(Store& store,
                                                 std::span<const RemoteChange> records);
[[nodiscard]] Status end_bulk_write(Store& store, const BulkWrite& bulk);

}  // namespace brindo
