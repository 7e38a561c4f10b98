#pragma once
// The order the user gives by dragging: a list of tasks, the projects, the Today list; and a
// list put back into the program's automatic order.
//
// Reordered items trade the sort values they already hold among themselves: the places they
// hold in the full order stay, and which item holds which place follows the given list, so
// reordering what a view shows never moves a task past tasks the view hides.
//
// Each operation is one transaction of kind do; with fewer than two ids nothing is read or
// written and no transaction is opened. Errors of the reads before the transaction leave
// everything as it was; an error inside it rolls it back.

#include <span>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/model/view.h"
#include "core/store/store.h"

namespace brindo {

using IdList = std::span<const std::string>;

// Gives the listed tasks their present sort values in ascending order (raised by 0.001 where
// they would not strictly increase), in the given order, under `label`. A task that was its
// project's automatic next action, which the new order would take that place from while some
// open undated next or inbox task of its project is not listed, becomes an explicit next
// action (later = 0). An id without a task row fails with "Query returned no rows".
[[nodiscard]] Status reorder_tasks(Store& store, IdList ids, std::string_view label);

// reorder_tasks labelled "Reorder".
[[nodiscard]] Status reorder(Store& store, IdList ids);

// The open rows of `view` for `day` ordered starred first, dated before undated, by due day,
// then by their place in the view; stored with reorder_tasks labelled "Back to app order".
[[nodiscard]] Status app_order(Store& store, const View& view, std::string_view day);

// The projects trade their sort values as tasks do, labelled "Reorder projects"; no
// next-action watch.
[[nodiscard]] Status reorder_projects(Store& store, IdList ids);

// The k-th listed task gets today_sort = k (from 1), labelled "Reorder Today". An id without a
// task row fails with set_field's "does not exist" error.
[[nodiscard]] Status reorder_today(Store& store, IdList ids);

}  // namespace brindo
