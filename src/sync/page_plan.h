#pragma once
// The plan of one pulled page of a shared project: every decision the gate takes about it, from
// the page and the facts of the rows it names, with no store, clock or input and output of its
// own. The gate (space_apply.h) reads the facts through PlaceFacts, asks for the plan and writes
// it; the model test asks for the same plan of devices held in memory.

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/store/latest_clocks.h"
#include "core/store/place_register.h"
#include "core/store/remote_change.h"
#include "sync/place_rules.h"
#include "sync/shared_rows.h"
#include "sync/space_page.h"

namespace brindo {

// What this device holds of a row before the page.
struct RowState {
  bool exists = false;
  std::string place;  // its place field as text ("" for none)
  std::optional<PlaceRegister> reg;
  bool hidden = false;  // its "deleted" column: a person deleted it, or it is away
  // A task's or member's project's newest "deleted" change, while the project is live here: a
  // departure no newer than the project's restore here was sent while the project was deleted,
  // and takes none of its rows. Empty while the project is deleted here: a departure read after
  // the project's deletion still takes its row, as it does where both came in one page.
  std::string project_restored;
};

// The projects of the shares here: those active, and those whose share ended.
struct ShareProjects {
  std::set<std::string> active;
  std::set<std::string> ended;
};

// Where a row stands as seen from `share` (place_rules.h, Standing). A step's, completion's or
// attachment's is its own (new, never placed, taken off its task, or Here): its task decides
// the rest (RowFacts::task).
Standing standing_of(EntityKind kind, const std::string& id, const RowState& state,
                     const ActiveShare& share, const ShareProjects& shares);

class PlaceFacts {
 public:
  virtual ~PlaceFacts() = default;
  [[nodiscard]] virtual Result<RowState> row(EntityKind kind, const std::string& id) = 0;
  // The projects the task's or member's log ever moved it into or out of.
  [[nodiscard]] virtual Result<std::set<std::string>> stood_in(const RowKey& row) = 0;
  // The clock of the newest change this device holds of each field of the row.
  [[nodiscard]] virtual Result<FieldClocks> clocks(const RowKey& row) = 0;
};

// A word that moves a register once the page's changes are applied.
struct RegisterWord {
  RowKey row;
  EntityKind kind = EntityKind::Task;
  PlaceUpdate update;
};

struct PagePlan {
  std::vector<Rule> rules;           // per row of the page (SortedPage::rows)
  std::vector<Standing> before;      // per row
  std::vector<RowKey> never_placed;  // rows the page makes: they stand nowhere until placed
  std::vector<RemoteChange> apply;   // in page order, then the list of each task it places
  std::vector<RegisterWord> words;   // arrivals and departures
  // Rows that stand in a private place here and the page puts into the project, with the page's
  // word: they take their place again under a clock past it, and the space hears they left
  // (Rule::RefusedPlacement).
  std::vector<RegisterWord> refused;
  std::map<RowKey, std::vector<RemoteChange>> held;  // by the task or member whose move waits
  struct View {
    RowKey row;
    ViewChange change = ViewChange::None;
    Standing before = Standing::Missing;
  };
  std::vector<View> views;  // of the rows the page speaks of
  // Rows whose clocks before the page are weighed against it (send_again): those it makes
  // arrive or come back, and those it sends whole; a task among them also brings its children.
  std::vector<RowKey> arriving;
  RowSet whole;
  // Rows the page changes that stand here in another active share (a step hung under a task
  // before the task went there), with that share's project: that share hears them whole again,
  // as a change read from one space is never sent to another as a changed field.
  std::map<RowKey, std::string> relay;
};

// `originals` is the page the sorted page came from: held rows keep their changes as they came.
[[nodiscard]] Result<PagePlan> plan_page(const SortedPage& page,
                                         std::span<const RemoteChange> originals,
                                         const ActiveShare& share, const ShareProjects& shares,
                                         PlaceFacts& facts);

// Whether a row the page speaks of is recorded as held by the space (ViewChange::In), given
// where it stood before the page and whether it is a row of the project after: any but another
// project's own. One this device cannot place yet is the space's all the same: were a person to
// delete it here, its departure goes.
bool records_in(Standing before, bool in_project_after);

}  // namespace brindo
