#pragma once
// Creating the containers tasks are filed under: areas of focus, contexts and projects. Each
// creation is one transaction of kind do that writes one new row (created_at, its fields,
// deleted = 0) and gives the new row's id. The new row's sort is new_item_sort, so it comes
// after the existing ones.
//
// The caller holds the store for the whole call (one thread at a time).

#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/store/store.h"

namespace brindo {

// A new area titled with `title` trimmed of white space; an empty title is allowed. Label:
// Add area "<shortened title>". Fails only with errors of the store.
[[nodiscard]] Result<std::string> create_area(Store& store, std::string_view title);

// A new context named with `name` trimmed, "@" put in front unless it already begins with one.
// Names need not be unique. Label: Add context <name> (whole, unquoted). Fails with
// "empty name" (nothing written) when the trimmed name is empty.
[[nodiscard]] Result<std::string> create_context(Store& store, std::string_view name);

// A new active project titled with `title` trimmed, in the area `area_id` when one is given
// (written unchanged and not looked up; an empty text is written as it is). Label:
// Add project "<shortened title>". Fails with "A project needs a name" (nothing written) when
// the trimmed title is empty.
[[nodiscard]] Result<std::string> create_project(Store& store, std::string_view title,
                                                 std::optional<std::string_view> area_id = {});

}  // namespace brindo
