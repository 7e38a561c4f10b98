#include "core/store/held_changes.h"

#include "core/store/store.h"

namespace brindo {

Status replay_held_changes(Store& /*store*/) { return {}; }

}  // namespace brindo
