#pragma once
// The changes of one pulled page of a shared project, sorted out row by row before the gate
// judges them (place_rules.h). Pure: no store, no clock.
//
// A change is dropped here, whatever its row, when it is stamped more than a day ahead, names a
// kind this version lacks or one that never travels in a share, is private data, is this user's
// own departure (the account brings those), moves a task or member out of the project, or puts
// a task of the project into the Inbox. What is left is, of each row:
// - its placements: its place field naming the project (a task's or member's "project_id", a
//   step's, completion's or attachment's "task_id"), and an arrival ("deleted" 0 under the
//   arrival mark), which moves its register and gives a row that has no "deleted" yet its 0; a
//   task's or member's arrival also comes as its "project_id" naming the project, under that
//   clock;
// - its restores ("deleted" 0): the sender holds it in the project, and a row that stands in the
//   project here comes back after a departure older than the restore (a peer of the plain
//   records sends a deletion taken back so);
// - its departures: an "_out", which only moves its register (a plain clock, from a peer of the
//   plain records, counts as a move out); one under the deletion mark, and every "_out" of a
//   project, is a person's deletion and becomes its "deleted" 1 under that clock;
// - its other changes, applied by last writer wins per field.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/entity.h"
#include "core/store/remote_change.h"
#include "sync/place_rules.h"

namespace brindo {

// The milliseconds of a clock text: the part before the first "-", one leading "+" allowed;
// anything that does not read counts as 0.
std::int64_t clock_millis(std::string_view h);

// How far ahead of this device's UTC clock a space change may be stamped.
inline constexpr std::int64_t kSpaceClockSlackMs = 86'400'000;

struct PageContext {
  std::string_view project_id;  // the share's project
  std::string_view person_id;   // this user's
  std::int64_t limit_ms = 0;    // this device's UTC clock plus kSpaceClockSlackMs
};

enum class Word {
  Field,      // a change to apply
  Placement,  // a change of the place field naming the project: applied, and a placement
  Arrival,    // an arrival: the register's placement only
  Departure,  // a departure: the register's departure only
  Restore,    // its "deleted" 0: applied, and it places again a row that stands in the project
};

struct SortedChange {
  std::size_t at = 0;   // index of the change in the page
  std::size_t row = 0;  // index into SortedPage::rows
  Word word = Word::Field;
  RemoteChange change;  // a departure's "_out" as it came; a deletion as "deleted" 1
};

struct PageRow {
  RowKey key;
  EntityKind kind = EntityKind::Task;
  RowWords words;
  std::optional<std::string> task;  // a child: the task the page hangs it under, if it does
};

struct SortedPage {
  std::vector<PageRow> rows;          // in the order the page first names them
  std::vector<SortedChange> changes;  // what is left, in page order
};

SortedPage sort_space_page(std::span<const RemoteChange> page, const PageContext& context);

}  // namespace brindo
