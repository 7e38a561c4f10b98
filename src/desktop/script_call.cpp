#include "desktop/script_call.h"

#include <webkit2/webkit2.h>

#include <cstring>

namespace brindo {

bool dropped_by_collector(const GError* error) {
  // WebKit says so only in the message: "Completion handler for function call is no longer
  // reachable". tests/desktop/script_call_test.cpp has a real view drop a call and fails when
  // WebKit words it otherwise.
  return g_error_matches(error, WEBKIT_JAVASCRIPT_ERROR, WEBKIT_JAVASCRIPT_ERROR_SCRIPT_FAILED) &&
         std::strstr(error->message, "no longer reachable") != nullptr;
}

}  // namespace brindo
