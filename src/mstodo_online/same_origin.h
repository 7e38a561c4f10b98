#pragma once
// Whether two URLs name the same server: scheme, host and port (the scheme's default port
// when none is written), compared without regard to letter case. A URL that does not parse
// names no server.

#include <string>

namespace brindo {

bool same_origin(const std::string& a, const std::string& b);

}  // namespace brindo
