#include "sync/log_position.h"

#include <charconv>

namespace brindo {

std::int64_t parse_log_position(const std::optional<std::string>& text) {
  if (!text || text->empty()) return 0;
  std::string_view number = *text;
  if (number.front() == '+') number.remove_prefix(1);
  // from_chars takes a "-" itself but no "+", so only the digits after the sign are checked.
  const std::string_view digits = number.starts_with('-') ? number.substr(1) : number;
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  std::int64_t value = 0;
  const char* end = number.data() + number.size();
  const auto [ptr, ec] = std::from_chars(number.data(), end, value);
  if (ec != std::errc() || ptr != end) return 0;
  return value;
}

Result<std::int64_t> read_log_position(Store& store, std::string_view key) {
  return parse_log_position(BRINDO_TRY(meta_get(store, key)));
}

}  // namespace brindo
