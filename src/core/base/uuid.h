#pragma once
// Random identifiers.

#include <string>
#include <string_view>

namespace brindo {

// A new random version 4 UUID as 36-character lower-case hyphenated text.
std::string new_uuid();

// Whether `text` is written as new_uuid writes one: 36 characters, lower-case hexadecimal digits
// in groups of 8, 4, 4, 4 and 12 joined by "-" (any version).
bool is_uuid_text(std::string_view text);

}  // namespace brindo
