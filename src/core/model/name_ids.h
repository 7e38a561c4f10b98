#pragma once
// The names and ids of the live containers of one kind, for finding one by its name.

#include <string>
#include <utility>
#include <vector>

#include "core/base/error.h"
#include "core/store/store.h"

namespace brindo {

enum class NamedContainers { Areas, Contexts, ActiveProjects };

// (name, id) of each live area by title, live context by name or live active project by
// title, in the table's own order; names are as stored, duplicates kept.
using NameIdPairs = std::vector<std::pair<std::string, std::string>>;
[[nodiscard]] Result<NameIdPairs> read_name_ids(Store& store, NamedContainers which);

}  // namespace brindo
