#pragma once
// Where this account syncs: the server's base URL and the sync secret.

#include <string>

#include "sync/sync_key.h"

namespace brindo {

struct SyncSettings {
  std::string url;  // base URL without trailing "/"
  SyncKey secret{};
};

}  // namespace brindo
