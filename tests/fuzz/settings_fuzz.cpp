// settings.json as a user may write it: reading any bytes never crashes.

#include "core/settings/settings.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)brindo::parse_settings(brindo::fuzz::as_text(data, size));
  return 0;
}
