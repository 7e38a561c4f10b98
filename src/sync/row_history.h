#pragma once
// What this device's change log says a row held once, for the rules that judge a move by where
// the row stood before or what was done to it here, not only by what it holds now.

#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/store/store.h"
#include "sync/shared_rows.h"

namespace brindo {

// Whether any change of the row's `field` in the log set it to `value`, or also (with
// `or_from`) took it from `value`.
[[nodiscard]] Result<bool> field_once_held(Store& store, const RowKey& row, std::string_view field,
                                           const Json& value, bool or_from = false);

// The newest text other than "" that a change in the log gave the row's `field` (empty when
// none did): the task a step hung under before an undone add took it off, say.
[[nodiscard]] Result<std::string> last_text_of(Store& store, const RowKey& row,
                                               std::string_view field);

}  // namespace brindo
