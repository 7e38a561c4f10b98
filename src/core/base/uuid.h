#pragma once
// Random identifiers.

#include <string>

namespace brindo {

// A new random version 4 UUID as 36-character lower-case hyphenated text.
std::string new_uuid();

}  // namespace brindo
