#pragma once
// The highest transaction sequence number: every command reads it before and after its work,
// and the outside-change watcher compares it with what the window already knows.

#include <cstdint>

#include "core/store/store.h"

namespace brindo {

// The highest `seq` of `txns`, through the connection's statement cache. 0 when there is no
// transaction and on any failure (nothing is reported). Call it as the holder of the store.
std::int64_t max_txn_seq(Store& store);

}  // namespace brindo
