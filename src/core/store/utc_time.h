#pragma once
// UTC times as text.

#include <cstdint>
#include <string>

namespace brindo {

// "YYYY-MM-DDTHH:MM:SSZ" of UTC milliseconds since the Unix epoch; the fraction of a second is
// dropped (rounded down, also before 1970).
std::string rfc3339_utc(std::int64_t ms);

}  // namespace brindo
