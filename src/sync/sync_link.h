#pragma once
// The sync link "brindo://sync?url={}&code={}" that carries a server address and a sync code
// in one text, and its QR code for a phone's camera.

#include <string>
#include <string_view>

#include "core/base/error.h"
#include "sync/sync_settings.h"

namespace brindo {

// The sync server used when the user names none, no trailing "/": the environment variable
// BRINDO_SYNC_URL when it is set (a self-hosted server, or a test's), else the one set at build
// time. Read once per process.
std::string_view default_sync_url();

// The link text: neither value is escaped.
std::string sync_link(std::string_view url, const SyncKey& secret);

// Reads a scanned or typed text: a sync link (which must begin exactly with "brindo://sync?")
// or a bare sync code (served by default_sync_url). The URL is returned as found.
// Errors: "That QR code is not a Brindo sync code" (a link without a code) and
// "That sync code is not valid".
[[nodiscard]] Result<SyncSettings> parse_sync_link(std::string_view text);

// An SVG picture of `text` as a QR code at error correction level M in the smallest version
// that holds it, with a 4-module light border and whole-pixel modules at least 220 pixels
// across in all. Error: "data too long".
[[nodiscard]] Result<std::string> qr_svg(std::string_view text);

// The QR code of the sync link of `settings`.
[[nodiscard]] Result<std::string> sync_qr_svg(const SyncSettings& settings);

}  // namespace brindo
