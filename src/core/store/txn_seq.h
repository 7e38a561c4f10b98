#pragma once
// The highest transaction sequence number, read in one place: a new transaction takes the next
// one, every command reads it before and after its work, the sidebar hands it to the page, and
// the outside-change watcher compares it with what the window already knows.

#include <cstdint>

#include "core/base/error.h"
#include "core/store/store.h"

namespace brindo {

// The highest `seq` of `txns` (0 when there is no transaction), through the connection's
// statement cache; the store's error on failure. Call it as the holder of the store.
[[nodiscard]] Result<std::int64_t> read_max_txn_seq(Store& store);

// The same for bookkeeping that only compares numbers: 0 on any failure too (nothing is
// reported).
std::int64_t max_txn_seq(Store& store);

}  // namespace brindo
