#pragma once
// Readers of the change log for tests: what a call wrote, as short comparable texts.

#include <cstdint>
#include <string>
#include <vector>

#include "core/store/store.h"

namespace brindo::testing {

// Change rows with seq above `after_seq`, each "entity field old new", in log order.
std::vector<std::string> change_rows(Store& store, std::int64_t after_seq = 0);

// The highest change seq so far (0 for an empty log).
std::int64_t last_change_seq(Store& store);

}  // namespace brindo::testing
