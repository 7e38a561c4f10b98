#pragma once
// Which rows make up a shared project, where one row stands as seen from a share, and which
// shares are active. These only read, but for the two that keep `space_rows`; the caller holds
// the store.
//
// `space_rows` (space, entity, entity_id) remembers, per space, the rows this device already
// sent to or received from it; the sender compares it with shared_project_rows to find the rows
// entering and leaving the space.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/store/entity.h"
#include "core/store/store.h"

namespace brindo {

// One row by kind name and id; ordered byte-wise by entity, then id.
struct RowKey {
  std::string entity;
  std::string entity_id;

  friend auto operator<=>(const RowKey&, const RowKey&) = default;
};

using RowSet = std::set<RowKey>;

// A `shares` row that is live and "on": its space id and the shared project.
struct ActiveShare {
  std::string id;
  std::string project_id;

  friend bool operator==(const ActiveShare&, const ActiveShare&) = default;
};

// Where a row stands as seen from a share: in its project; not placeable here (missing, or a
// bare deleted row without a parent, as applying a remote change leaves it before its other
// fields arrive); or outside the project.
enum class RowPlace { InProject, Unplaced, Elsewhere };

// The live project row, its live tasks, the live steps, attachments and completions of those
// tasks, and its live members. A missing or deleted project gives the empty set.
[[nodiscard]] Result<RowSet> shared_project_rows(Store& store, std::string_view project_id);

// The rows of the project this device may have sent its space and that are no longer rows of
// it: every task or member that was ever put into the project here and has left it or died, and
// every dead step, completion or attachment of a task that still is.
[[nodiscard]] Result<std::vector<RowKey>> rows_gone_from_project(Store& store,
                                                                 std::string_view project_id);

// Records `row` in `space_rows` as held by the space, or forgets it there (its departure then
// goes no more, or, for a live row of the project, the row enters again whole).
[[nodiscard]] Status record_space_row(Store& store, std::string_view space, const RowKey& row);
[[nodiscard]] Status forget_space_row(Store& store, std::string_view space, const RowKey& row);

// See RowPlace. Kinds that never travel in a space are Elsewhere without a read.
[[nodiscard]] Result<RowPlace> project_of_row(Store& store, const ActiveShare& share,
                                              EntityKind kind, std::string_view entity_id);

// The steps, completions and attachments (kTaskChildKinds) of a task here, dead or live as
// `deleted` says, by kind in that order, then id.
[[nodiscard]] Result<std::vector<RowKey>> task_children(Store& store, std::string_view task_id,
                                                        bool deleted);

// Shares with deleted = 0 and state 'on', ascending by id.
[[nodiscard]] Result<std::vector<ActiveShare>> active_shares(Store& store);

}  // namespace brindo
