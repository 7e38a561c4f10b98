#pragma once
// The sort key of a newly created area, context, project or captured task: the store's current
// UTC time in seconds with millisecond resolution (whole milliseconds / 1000.0), so that a new
// item sorts after the existing ones.

#include "core/store/store.h"

namespace brindo {

inline double new_item_sort(const Store& store) {
  return static_cast<double>(store.now_ms()) / 1000.0;
}

}  // namespace brindo
