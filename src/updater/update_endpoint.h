#pragma once
// Where the update check asks: "<server>/brindo/updates/latest.json" on the stable channel,
// "latest-test.json" on the test channel. A test instance (BRINDO_DB set) may name another
// endpoint in BRINDO_UPDATE_URL, which then serves both channels. Only https is accepted.

#include <string>
#include <string_view>

#include "core/base/error.h"
#include "updater/update_settings.h"

namespace brindo {

// The manifest's URL for the channel (`test` true: the test channel). Fails with
// "BRINDO_UPDATE_URL is not a valid URL: <reason>" for an override that does not parse and
// with "the update endpoint must use https" for any other scheme.
[[nodiscard]] Result<std::string> update_endpoint(const UpdaterSettings& settings, bool test);

// Fails with `message` unless `url` is an absolute https URL.
[[nodiscard]] Status require_https(const std::string& url, std::string_view message);

}  // namespace brindo
