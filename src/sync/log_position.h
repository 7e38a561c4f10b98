#pragma once
// Positions in the server's logs as `meta` keeps them: decimal text of the highest seq seen.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/store/store.h"

namespace brindo {

// An optional "+" or "-" and then digits only, within the signed 64-bit range; anything else
// (absent, empty, a stray character, out of range) reads as 0.
std::int64_t parse_log_position(const std::optional<std::string>& text);

// The position kept under `key`; a store error passes up.
[[nodiscard]] Result<std::int64_t> read_log_position(Store& store, std::string_view key);

}  // namespace brindo
