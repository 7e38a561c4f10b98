#pragma once
// Renaming an item and choosing its icon. Each call is one transaction of kind do; a failure
// rolls all of it back. The label quotes the item's title or name as it was before the call
// (`name` for a context, `title` for every other kind), read from the store: a missing row
// reads as empty text and the write then reports it.

#include <optional>
#include <string_view>

#include "core/base/error.h"
#include "core/store/entity.h"
#include "core/store/store.h"

namespace brindo {

// Writes `new_name` trimmed of white space (possibly empty) to the item's naming field.
// Label: Rename "<old title>". Fails with "<kind> has no field <field>" for a kind without
// the naming field (nothing begun) and "<kind> <id> does not exist" for a missing row.
[[nodiscard]] Status rename(Store& store, EntityKind kind, std::string_view id,
                            std::string_view new_name);

// Sets the icon of an area, project or context to `icon` trimmed of white space, or clears it
// (null: the automatic icon) when no icon or only white space is given. Label:
// Icon of "<title>". A kind without `icon` fails with "<kind> has no field icon" and is
// rolled back; clearing the icon of a missing row writes nothing and is no error.
[[nodiscard]] Status set_icon(Store& store, EntityKind kind, std::string_view id,
                              std::optional<std::string_view> icon);

}  // namespace brindo
