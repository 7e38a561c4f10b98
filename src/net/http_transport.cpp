/*
 * Looks a reply header up by a linear scan, so the first of several equal names wins.
 */
#include "net/http_transport.h"

#include <algorithm>
#include <cctype>

namespace brindo {

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  const auto lower = [](char c) {
    // std::tolower is undefined for negative values, which a plain char may hold.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  for (const auto& [key, value] : headers) {
    if (std::ranges::equal(key, name, {}, lower, lower)) return value;
  }
  return std::nullopt;
}

}  // namespace brindo
