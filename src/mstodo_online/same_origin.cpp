/*
 * Reduces each URL to one lower-case string of scheme, host and port with libcurl's parser, then
 * compares the two strings.
 */
#include "mstodo_online/same_origin.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <optional>

namespace brindo {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::optional<std::string> url_part(CURLU* url, CURLUPart part, unsigned flags) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK) return std::nullopt;
  // libcurl allocated the text, so it is copied and then released with curl_free.
  std::string out(text);
  curl_free(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::optional<std::string> origin(const std::string& text) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  auto scheme = url_part(url.get(), CURLUPART_SCHEME, 0);
  auto host = url_part(url.get(), CURLUPART_HOST, 0);
  auto port = url_part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port) return std::nullopt;
  return *scheme + "://" + *host + ":" + *port;
}

}  // namespace

bool same_origin(const std::string& a, const std::string& b) {
  auto first = origin(a);
  // Two empty optionals compare equal, so without the first test two unparsable URLs would count
  // as the same server.
  return first && first == origin(b);
}

}  // namespace brindo
