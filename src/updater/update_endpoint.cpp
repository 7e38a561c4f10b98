/*
 * Chooses the manifest's URL and enforces https. The address is built from the configured server
 * unless a test instance overrides it, and both ways pass through require_https, which the
 * installer also uses for download addresses. Schemes are read by curl's own URL parser instead of
 * by comparing text.
 */
#include "updater/update_endpoint.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>

#include "core/settings/environment.h"

namespace brindo {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// The URL's scheme in lower case, or the parser's message.
Result<std::string> url_scheme(const std::string& text) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url) return fail("out of memory");
  // Any scheme parses, so that a wrong one is reported as such rather than as a bad URL.
  if (CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
      rc != CURLUE_OK)
    return fail(curl_url_strerror(rc));
  char* scheme = nullptr;
  if (CURLUcode rc = curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0); rc != CURLUE_OK)
    return fail(curl_url_strerror(rc));
  // curl allocated the string, so it is copied and then given back with curl_free.
  std::string out(scheme);
  curl_free(scheme);
  // The cast to unsigned char is needed because tolower is undefined for negative values.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

Status require_https(const std::string& url, std::string_view message) {
  auto scheme = url_scheme(url);
  if (!scheme || *scheme != "https") return fail(std::string(message), ErrorKind::kRefusedInput);
  return {};
}

Result<std::string> update_endpoint(const UpdaterSettings& settings, bool test) {
  std::string url;
  // An override without the test database switch is ignored. It is parsed here first so that a bad
  // URL gets its own message instead of the https one below.
  if (auto override_url = env_switch("BRINDO_UPDATE_URL"); override_url && brindo_db_switch()) {
    if (auto scheme = url_scheme(*override_url); !scheme)
      return fail("BRINDO_UPDATE_URL is not a valid URL: " + scheme.error().message());
    url = std::move(*override_url);
  } else {
    url = settings.server + "/brindo/updates/latest" + (test ? "-test" : "") + ".json";
  }
  BRINDO_TRY(require_https(url, "the update endpoint must use https"));
  return url;
}

}  // namespace brindo
