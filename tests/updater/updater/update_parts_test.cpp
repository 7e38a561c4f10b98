/*
 * Tests the parts of the updater that need no network: parsing and ordering versions, reading a
 * manifest, and choosing the manifest's address. The inputs are literal strings, settings and
 * environment variables. Where an error text may go on with further detail, only its start is
 * compared.
 */
#include <gtest/gtest.h>

#include "support/result_asserts.h"
#include "support/scoped_env.h"
#include "updater/semver.h"
#include "updater/update_endpoint.h"
#include "updater/update_manifest.h"

namespace brindo {
namespace {

using testing::ScopedEnv;

TEST(SemVer, OrdersByPrecedence) {
  // Each version is below the next one.
  const char* ascending[] = {
      "0.2.9",      "0.2.112",      "1.0.0-alpha",   "1.0.0-alpha.1", "1.0.0-alpha.beta",
      "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",    "1.0.0",
      "1.0.1",      "1.10.0"};
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    auto a = parse_semver(ascending[i]);
    auto b = parse_semver(ascending[i + 1]);
    ASSERT_TRUE(a && b) << ascending[i];
    EXPECT_TRUE(compare_semver(*a, *b) < 0) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_TRUE(compare_semver(*b, *a) > 0) << ascending[i + 1] << " > " << ascending[i];
  }
  // Build metadata has no part in precedence, so the two are equal.
  EXPECT_TRUE(compare_semver(*parse_semver("1.0.0+build.5"), *parse_semver("1.0.0")) == 0);
  // Among the broken rules are leading zeros, in the core and in a numeric pre-release identifier,
  // and empty identifiers after `-`, after `+` or between two dots.
  for (const char* bad : {"", "1", "1.0", "v1.0.0", "01.0.0", "1.0.0-", "1.0.0-01", "1.0.0+",
                          "1.0.0 ", "1..0", "1.0.x", "1.0.0-a..b"})
    EXPECT_FALSE(parse_semver(bad)) << '"' << bad << '"';
}

TEST(UpdateManifest, PicksThisPlatformsEntry) {
  // The plain Linux entry comes first in the text, yet the AppImage one must win, so the choice
  // goes by key and not by position.
  auto both = ASSERT_VALUE(read_update_manifest(R"({"version":"1.2.3","platforms":{
      "linux-x86_64":{"url":"https://h/plain","signature":"p"},
      "linux-x86_64-appimage":{"url":"https://h/appimage","signature":"a"},
      "windows-x86_64":{"url":"https://h/win","signature":"w"}}})"));
  EXPECT_EQ(both.url, "https://h/appimage");
  EXPECT_EQ(both.signature, "a");
  EXPECT_FALSE(both.notes);

  // Without `platforms`, the address and signature are read from the top level. A null `notes` is
  // accepted.
  auto top = ASSERT_VALUE(read_update_manifest(
      R"({"version":"1.2.3","notes":null,"pub_date":"2026-01-02T03:04:05Z","url":"https://h/x","signature":"s"})"));
  EXPECT_EQ(top.url, "https://h/x");
  EXPECT_EQ(top.pub_date, "2026-01-02T03:04:05Z");
}

TEST(UpdateManifest, DefectsAreNamed) {
  // An empty list for `platforms` is an error of type, not an empty table. A table without a
  // fitting entry gives an error of its own, which names `linux-x86_64` although the `-appimage`
  // key would do as well.
  const std::pair<const char*, const char*> cases[] = {
      {"", "failed to deserialize update response: EOF while parsing a value at line 1 column 0"},
      {R"({"notes":"x"})", "failed to deserialize update response: missing field `version`"},
      {R"({"version":"1.2"})", "failed to deserialize update response: invalid semantic version"},
      {R"({"version":"1.2.3"})", "failed to deserialize update response: missing field `url`"},
      {R"({"version":"1.2.3","platforms":[]})",
       "failed to deserialize update response: invalid type: sequence, expected a map"},
      {R"({"version":"1.2.3","platforms":{"linux-x86_64":{"url":"https://h/x"}}})",
       "failed to deserialize update response: missing field `signature`"},
      {R"({"version":"1.2.3","platforms":{"linux-aarch64":{"url":"u","signature":"s"}}})",
       "the platform `linux-x86_64` was not found in the update's `platforms` object"},
  };
  for (const auto& [text, message] : cases) {
    auto read = read_update_manifest(text);
    ASSERT_FALSE(read) << text;
    EXPECT_TRUE(read.error().message().starts_with(message)) << read.error().message();
  }
}

TEST(UpdateEndpoint, ChannelsAndTheTestInstanceOverride) {
  UpdaterSettings settings;
  settings.server = "https://updates.example";
  // The variables are optional so that a missing one and an empty one are separate cases.
  struct Case {
    std::optional<std::string> db, url;
    bool test;
    std::string expected;
  };
  // BRINDO_UPDATE_URL counts only while BRINDO_DB is set and not empty, and it then wins over the
  // channel. An empty URL falls back to the settings' server, where the flag picks
  // latest-test.json or latest.json.
  const Case cases[] = {
      {std::nullopt, std::nullopt, false, "https://updates.example/brindo/updates/latest.json"},
      {std::nullopt, std::nullopt, true, "https://updates.example/brindo/updates/latest-test.json"},
      {std::nullopt, "https://other.example/u.json", true,
       "https://updates.example/brindo/updates/latest-test.json"},
      {"", "https://other.example/u.json", false,
       "https://updates.example/brindo/updates/latest.json"},
      {"/tmp/t.db", "https://other.example/u.json", false, "https://other.example/u.json"},
      {"/tmp/t.db", "https://other.example/u.json", true, "https://other.example/u.json"},
      {"/tmp/t.db", "", true, "https://updates.example/brindo/updates/latest-test.json"},
  };
  for (const Case& c : cases) {
    ScopedEnv db("BRINDO_DB", c.db);
    ScopedEnv url("BRINDO_UPDATE_URL", c.url);
    auto endpoint = ASSERT_VALUE(update_endpoint(settings, c.test));
    EXPECT_EQ(endpoint, c.expected);
  }

  // With the database set the override is in force, so its own checks are reached: first the
  // scheme, then text that is no URL.
  ScopedEnv db("BRINDO_DB", "/tmp/t.db");
  for (const auto& [override_url, message] : std::vector<std::pair<std::string, std::string>>{
           {"ftp://other.example/u.json", "the update endpoint must use https"},
           {"file:///etc/passwd", "the update endpoint must use https"},
           {"no scheme at all", "BRINDO_UPDATE_URL is not a valid URL: "}}) {
    ScopedEnv url("BRINDO_UPDATE_URL", override_url);
    auto endpoint = update_endpoint(settings, false);
    ASSERT_FALSE(endpoint) << override_url;
    EXPECT_TRUE(endpoint.error().message().starts_with(message)) << endpoint.error().message();
  }
}

}  // namespace
}  // namespace brindo
