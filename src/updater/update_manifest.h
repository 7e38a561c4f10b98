#pragma once
// The update manifest that the update endpoint serves:
//   {"version": "1.2.3", "notes": "...", "pub_date": "RFC 3339",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<Base64>"}}}
// `notes` and `pub_date` may be absent or null. A server that answers for one platform only may
// give `url` and `signature` at the top level instead of `platforms`. The signature is the Base64
// text of the package's minisign signature file.

#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"

namespace brindo {

// This program's entry in `platforms`; the entry with the install format appended
// ("linux-x86_64-appimage") is preferred when both are there.
inline constexpr std::string_view kUpdatePlatform = "linux-x86_64";
inline constexpr std::string_view kUpdateInstallFormat = "appimage";

// One offered update: what the check reports and what installing it needs.
struct Update {
  std::string version;  // as the manifest writes it (a semantic version)
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;
  std::string signature;
};

// Reads a manifest. A text that is not the expected JSON fails with "failed to deserialize
// update response: " and the reader's message; a manifest without an entry for this platform
// fails with "the platform `linux-x86_64` was not found in the update's `platforms` object".
[[nodiscard]] Result<Update> read_update_manifest(std::string_view text);

}  // namespace brindo
