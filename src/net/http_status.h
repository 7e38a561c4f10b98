#pragma once
// The text of an HTTP status for messages.

#include <string>

namespace brindo {

// "404 Not Found": the status code and its standard reason phrase (the code alone for codes
// without one).
std::string http_status_text(long status);

}  // namespace brindo
