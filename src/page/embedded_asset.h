#pragma once
// One page file as the build embeds it: its URL path, its content type and its bytes as one
// zlib stream. The generated asset tables (tools/embed_assets) are arrays of these.

#include <cstddef>
#include <span>
#include <string_view>

namespace brindo {

struct EmbeddedAsset {
  std::string_view key;           // the URL path, beginning with "/"
  std::string_view content_type;  // "text/html", "text/css", "text/javascript", ...
  const unsigned char* compressed;
  std::size_t compressed_size;
  std::size_t size;  // the plain file's size
};

using AssetSet = std::span<const EmbeddedAsset>;

}  // namespace brindo
