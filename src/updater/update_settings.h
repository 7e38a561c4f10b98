#pragma once
// What the updater works with: the running version, the update server, the public key that
// signs updates and how far to trust TLS. The defaults are build settings (CMake cache
// variables BRINDO_UPDATE_SERVER and BRINDO_UPDATE_PUBKEY).

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/base/app_version.h"

namespace brindo {

struct UpdaterSettings {
  std::string running_version{kAppVersion};
  // Scheme and host of the update server, without a trailing "/"; the channels' manifests lie
  // under "/brindo/updates/".
  std::string server;
  // The Base64 text of the minisign public key file that update signatures are checked with.
  std::string public_key;
  // TLS trusts only the certificates in this file when set (tests), else the system's roots.
  std::optional<std::filesystem::path> ca_file;
  // A connection must be made within this time, and a transfer that stalls this long fails.
  std::chrono::seconds connect_timeout{30};
  std::chrono::seconds stall_timeout{60};
  // A package larger than this is refused: by its Content-Length before it is downloaded, or
  // once its download passes it.
  std::size_t max_package_bytes = std::size_t{1} << 30;
  // Once its stop is asked for (the program quits), a check or download in flight ends at once
  // with the HTTP client's "the transfer was stopped", and later ones fail before they start.
  std::stop_token stop;
};

// The settings of this build.
UpdaterSettings default_updater_settings();

}  // namespace brindo
