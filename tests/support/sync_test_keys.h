#pragma once
// Keys with known derived values for sync tests.

#include <cstdint>

#include "sync/sync_key.h"

namespace brindo::testing {

// The key 00 01 02 .. 1f. Its code is
// AAAQ-EAYE-AUDA-OCAJ-BIFQ-YDIO-B4IB-CEQT-CQKR-MFYY-DENB-WHA5-DYPQ, its account id
// 9d3bb573dd279e429b3c5aed87d51b8f.
inline SyncKey counting_key() {
  SyncKey key;
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
  return key;
}

}  // namespace brindo::testing
