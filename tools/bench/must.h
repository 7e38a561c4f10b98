#pragma once
// The benchmarks stop at the first failure: must() gives the value of a result, or writes what
// failed and exits.

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/base/error.h"

namespace brindo::bench {

template <class T>
T must(Result<T> r, const char* what) {
  if (!r) {
    std::fprintf(stderr, "%s: %s\n", what, r.error().full().c_str());
    std::exit(1);
  }
  return std::move(*r);
}

inline void must(Status r, const char* what) {
  if (!r) {
    std::fprintf(stderr, "%s: %s\n", what, r.error().full().c_str());
    std::exit(1);
  }
}

// The yardstick of the machine's speed at the time of a run, whose figures swing on a shared
// machine: the open tasks counted per list, straight from SQLite.
inline constexpr const char* kYardstickSql =
    "SELECT list, count(*) FROM tasks WHERE deleted = 0 AND status = 'open' GROUP BY list";

}  // namespace brindo::bench
