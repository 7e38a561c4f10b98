#pragma once
// Serving the embedded page: a request path finds its file by the fallback rules (so every
// request is answered with some file), which is inflated and answered whole with its content
// type. Every response carries the page's Content-Security-Policy.

#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "page/embedded_asset.h"

namespace brindo {

// Only the page's own files: no inline script or style, no eval, no plugins, no framing of the
// page. Pictures may also come as data: and blob: URLs (pasted and chosen images); the phone's
// viewer shows other attached files from blob: URLs in a sandboxed frame.
inline constexpr std::string_view kPageContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data: blob:; "
    "frame-src blob:; object-src 'none'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

struct AssetResponse {
  std::string key;  // the key of the file that answered
  std::string content_type;
  std::string body;  // the plain bytes
};

// The key a request path names before any fallback: one trailing "/" dropped, percent-decoded,
// empty standing for "index.html", and written with one leading "/".
std::string asset_key_for_path(std::string_view path);

// The file that answers `key`: the key itself, else key + ".html", else key + "/index.html",
// else "/index.html". nullptr only for a set without "/index.html".
const EmbeddedAsset* find_asset(AssetSet assets, std::string_view key);

// Finds and inflates the file for a request path. Fails when the set has no index page or a
// stream does not inflate to its recorded size (a broken build).
[[nodiscard]] Result<AssetResponse> serve_asset(AssetSet assets, std::string_view path);

}  // namespace brindo
