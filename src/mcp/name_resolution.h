#pragma once
// Finding a project, area or context from what an assistant typed: its id, its name in any
// case with or without leading "@", or a part of its name that only one of them contains.
// Only live rows are candidates. Reads only.

#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/store/store.h"

namespace brindo {

// The name as names are compared: trimmed of white space, leading "@"s removed, lower-cased by
// the Unicode rules.
std::string normal_name(std::string_view name);

// The id of the row of `kind` ("project", "area"; any other word means contexts) that `name`
// names. First pass, in the rows' order: the first row whose id equals `name` byte for byte or
// whose normal name equals the normal form of `name`. Else the rows whose normal name contains
// it: one gives its id; none fails with "no <kind> named '<name>'"; several fail with
// "'<name>' matches several <kind>s: <their names, joined by ", ">". Store errors pass up.
// `today` ("YYYY-MM-DD") is the day the context rows are read for.
[[nodiscard]] Result<std::string> resolve_by_name_or_id(Store& store, std::string_view today,
                                                        std::string_view kind,
                                                        std::string_view name);

// resolve_by_name_or_id, or "give the <kind> 'name'" when there is no name.
[[nodiscard]] Result<std::string> resolve_name_argument(Store& store, std::string_view today,
                                                        const std::optional<std::string>& name,
                                                        std::string_view kind);

}  // namespace brindo
