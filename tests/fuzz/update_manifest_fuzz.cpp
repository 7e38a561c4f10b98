// The update manifest the update server sends, and the semantic versions in it: a manifest
// read names a version that reads, and versions order as a total order should.

#include <compare>

#include "fuzz_check.h"
#include "updater/semver.h"
#include "updater/update_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brindo;
  const std::string_view text = fuzz::as_text(data, size);
  if (auto update = read_update_manifest(text)) {
    FUZZ_CHECK(parse_semver(update->version).has_value());
  }
  // The input as two versions, cut at its first blank.
  const auto blank = text.find(' ');
  const auto a = parse_semver(text.substr(0, blank));
  if (!a) return 0;
  FUZZ_CHECK(compare_semver(*a, *a) == std::strong_ordering::equal);
  if (blank == std::string_view::npos) return 0;
  const auto b = parse_semver(text.substr(blank + 1));
  if (!b) return 0;
  const auto ab = compare_semver(*a, *b);
  const auto ba = compare_semver(*b, *a);
  FUZZ_CHECK((ab < 0) == (ba > 0) && (ab == 0) == (ba == 0));
  return 0;
}
