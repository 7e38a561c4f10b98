/*
 * Turns a request path into the plain bytes of one embedded page file. The path becomes a key, the
 * key is tried with its fallback names in order, and the entry found is inflated into a new string
 * on each request. No state is kept between calls, and the asset table is only read.
 */
#include "page/asset_server.h"

#include <zlib.h>

#include "core/base/text.h"

namespace brindo {
namespace {

// "%XX" becomes its byte; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a final "%4" is copied as it stands. In "a%20b" the
    // digits 2 and 0 give 2 * 16 + 0 = 32, a space, and i moves on to the last digit.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_digit_value(text[i + 1]);
      const int low = hex_digit_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

const EmbeddedAsset* lookup(AssetSet assets, std::string_view key) {
  for (const EmbeddedAsset& asset : assets) {
    if (asset.key == key) return &asset;
  }
  return nullptr;
}

Result<std::string> inflate_asset(const EmbeddedAsset& asset) {
  std::string plain(asset.size, '\0');
  // Holds the room in the buffer going in and the bytes written coming out, so a stream shorter
  // than the recorded size is caught below.
  uLongf length = static_cast<uLongf>(plain.size());
  const int rc = uncompress(reinterpret_cast<Bytef*>(plain.data()), &length, asset.compressed,
                            static_cast<uLong>(asset.compressed_size));
  if (rc != Z_OK || length != plain.size()) {
    return fail("embedded page file " + std::string(asset.key) + " does not inflate");
  }
  return plain;
}

}  // namespace

std::string asset_key_for_path(std::string_view path) {
  // Dropped before decoding, so a "%2F" at the end still counts as part of the name.
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = percent_decode(path);
  if (!decoded.empty() && decoded.front() == '/') decoded.erase(0, 1);
  if (decoded.empty()) decoded = "index.html";
  return "/" + decoded;
}

const EmbeddedAsset* find_asset(AssetSet assets, std::string_view key) {
  // The order decides: "/about" tries "/about", "/about.html", "/about/index.html" and last
  // "/index.html".
  const std::string candidates[] = {std::string(key), std::string(key) + ".html",
                                    std::string(key) + "/index.html", "/index.html"};
  for (const std::string& candidate : candidates) {
    if (const EmbeddedAsset* asset = lookup(assets, candidate)) return asset;
  }
  return nullptr;
}

Result<AssetResponse> serve_asset(AssetSet assets, std::string_view path) {
  const EmbeddedAsset* asset = find_asset(assets, asset_key_for_path(path));
  if (asset == nullptr) return fail("the embedded page has no /index.html");
  return AssetResponse{std::string(asset->key), std::string(asset->content_type),
                       BRINDO_TRY(inflate_asset(*asset))};
}

}  // namespace brindo
