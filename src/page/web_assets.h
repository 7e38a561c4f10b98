#pragma once
// The product's page, built from web/ and embedded by the build (target brindo_web_assets).

#include "page/embedded_asset.h"

namespace brindo {

AssetSet web_page_assets();

}  // namespace brindo
