#pragma once
// How the shell says what failed while it goes on: one line on standard error, a fixed prefix
// naming the work ("backup failed: ", "reminder toast: ") and the error's whole chain, and
// nothing else. There is no other log.

#include <string_view>

#include "core/base/error.h"

namespace brindo {

// Writes `prefix`, the error's full text and a line feed to standard error.
void report_failure(std::string_view prefix, const Error& error);

// The same when `result` failed; nothing when it succeeded.
template <class T>
void report_if_failed(std::string_view prefix, const Result<T>& result) {
  if (!result) report_failure(prefix, result.error());
}

}  // namespace brindo
