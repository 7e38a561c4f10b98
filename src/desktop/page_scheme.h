#pragma once
// The app's own URI scheme inside the web view: every page file is served from the embedded
// asset set at brindo://app/<path>, with its content type and the page's Content-Security-
// Policy. Requests for another host fail; every path on the app host answers some file.

#include <webkit2/webkit2.h>

#include <string_view>

#include "page/embedded_asset.h"

namespace brindo {

inline constexpr std::string_view kPageScheme = "brindo";
// The origin the app's page runs at; navigation never leaves it.
inline constexpr std::string_view kPageOrigin = "brindo://app/";

// True for a URI on the app's page origin.
bool is_app_page_uri(std::string_view uri);

// Registers the scheme on `context`; `assets` must outlive the context.
void register_page_scheme(WebKitWebContext* context, const AssetSet* assets);

}  // namespace brindo
