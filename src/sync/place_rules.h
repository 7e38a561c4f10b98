#pragma once
// How a shared project's page acts on one row, decided from facts alone: no store, no clock, no
// input or output. The gate (space_apply.h) reads the facts, asks, and writes what it is told;
// the model test asks the same questions of devices held in memory. Every rule is a named row
// of kRules, so that each can be read, tried and named in a test on its own.
//
// The facts of a row are its place register (core/store/place_register.h) and where that puts
// it as seen from the share whose page is read; the page's words of a row are its placements
// (its place field naming the project, or an arrival), its departures and its other changes.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/store/entity.h"
#include "core/store/latest_clocks.h"
#include "core/store/remote_change.h"
#include "sync/shared_rows.h"

namespace brindo {

// Where a row stands here, as seen from the share whose page is read.
enum class Standing {
  Missing,     // no such row here
  Unplaced,    // a row a shared project's page made that nothing placed yet
  Here,        // in the share's project (a task's child: under a task there)
  Away,        // left for a place this device cannot see
  OtherShare,  // in another active share's project
  Own,         // in a private place: no project, or one no share was ever made of
  Loose,       // in a project whose share ended here
  Foreign,     // a row of another project that never travels in this share (a project, member)
};

// What this device holds of a row, as the gate reads it before the page.
struct RowFacts {
  Standing standing = Standing::Missing;
  std::string placed;  // the clock of the word that put it where it stands (empty: none)
  // Standing in another active share: whether it stood in this one here before, or came to the
  // share holding it from another shared project (its log moved it into one or out of one): a
  // row of that share alone moves only on that share's word.
  bool stood_here = false;
  // A person deleted it here: no member of a share that holds it deleted will ever send its
  // departure, so a newer move elsewhere is not waited for.
  bool deleted = false;
  // A step, completion or attachment: where its task stands after the page's own words of the
  // task, and the clock that put the task there; none for other kinds.
  std::optional<Standing> task;
  std::string task_placed;
  bool task_held = false;  // the page's move of its task waits (Rule::HeldElsewhere)
  // Such a child under a task of another active share: this device holds every change of it the
  // page brings, each under the same clock or a newer one.
  bool holds_page = false;
};

// What one page says of one row, its changes sorted out (sort_space_page).
struct RowWords {
  std::optional<std::string> placement;  // newest word that puts it into the project
  std::optional<std::string> departure;  // newest departure (a move out, ".1")
  bool fields = false;                   // any other change
  std::string edited;                    // the newest clock of its fields and restores
  bool whole = false;                    // the row sent whole (it brings "created_at")
  bool last_is_departure = false;        // the page's last word of the row is a departure
};

enum class Verdict {
  Apply,      // its changes and words apply (last writer wins per field and per place)
  Departure,  // only its departure counts: its other changes are dropped
  Hold,       // everything waits until its row leaves the share that holds it here
  Drop,       // nothing of it counts
  Answer,     // nothing of it counts, and this device tells the space the row left
  Refuse,     // nothing of it counts, and this device tells the space the row left, under a
              // clock newer than the page's word
};

enum class Rule {
  // Of a row, by where it stands.
  NewRow,            // missing or never placed: applies, lives once placed in the project
  InProject,         // in the project: applies
  AwayRow,           // away: applies, a newer placement brings it back
  LooseRow,          // in a project whose share ended here: applies, a newer placement moves it
  OwnPlace,          // in a private place here: nothing of it counts
  OlderPlacement,    // such a row the page puts into the project by an older word than the one
                     // that put it there: this device answers with its departure
  RefusedPlacement,  // such a row the page puts into the project by a newer word: this device
                     // answers with its departure, newer than the page's word
  ComesBack,         // in another active share, the page moves it into this project, where it
                     // stood before, or from another: the newer move wins, and the other share
                     // hears it left
  HeldElsewhere,     // in another active share and the page moves it in: waits for that share
  ElsewhereRow,      // in another active share: its departure counts, its edits go
  ForeignRow,        // another project's row: nothing counts
  // Of a step, completion or attachment, by where its task stands.
  ChildOfOwnTask,        // its task stands in a private place: nothing counts
  ChildWithHeldTask,     // its task's move waits: it waits with it
  ChildCameAlong,        // its task stands in another active share and it was made before the task
                         // went there: it applies, and goes where its task is
  ChildAlreadyAlong,     // such a child, and this device holds every change of it the page brings:
                         // it applies, and nothing of it goes on
  ChildOfElsewhereTask,  // its task stands in another active share since: its departure counts
};

struct RuleRow {
  Rule rule;
  std::string_view name;
  Verdict verdict;
  std::string_view why;
};

// Every rule of judge_row, in the order it is tried.
extern const std::array<RuleRow, 16> kRules;
const RuleRow& rule_row(Rule rule);

// Judges one row of a page.
Rule judge_row(const RowFacts& facts, const RowWords& words);

// Whether a step's, completion's or attachment's move under a task the page names counts, by
// where that task stands here: not under a task of another active share or in a private place
// (the move is dropped, the rest of the row goes by its rules).
bool moves_under(Standing task);

// Whether a step's, completion's or attachment's departure counts, given whether its task is
// gone (away or deleted here, or leaving or deleted in the same page): not then. Such a child
// leaves with its task, and comes back with it without a word of its own; a departure of its
// own (a move under a task elsewhere) leaves a task that stays.
bool child_departure_counts(bool task_gone);

// What the page does to the space's view of a row here (`space_rows`): the space holds what its
// members last said of it, in or out. Edits alone of a live row of the project here say so only
// when one is newer than the word that placed it here (`placed_here`, empty for every other
// row): an older edit was made before that placement, maybe before a departure of this device's
// that its sender had not read, and leaves the row to enter the space from here.
enum class ViewChange { None, In, Out };
ViewChange view_after_page(Verdict verdict, const RowWords& words,
                           std::string_view placed_here = {});

// Of the rows a page makes arrive or come back here (`arriving`, with the clocks this device held
// of their fields before the page), those its sender lacked a change of: a non-private field this
// device held newer than what the page brought, or, for a row the page sends whole, a field the
// page lacks. This device sends them whole again, so that every member ends with each field's
// newest change.
RowSet send_again(const std::map<RowKey, FieldClocks>& arriving,
                  std::span<const RemoteChange> applied, const RowSet& whole);

// The clocks a row leaves and enters a space under, from its register and its person's
// "deleted" and from its parent's (a task's or member's project, a step's, completion's or
// attachment's task: a row that leaves with its parent leaves when the parent does), so that
// every device of every member stamps one move alike:
struct SendFacts {
  bool child = false;     // a step, completion or attachment
  bool in_share = false;  // it stands in the share's project (a child: under a task there)
  std::string placed;     // the row's register
  std::optional<std::string> left;
  bool deleted = false;  // the person's "deleted", and its clock
  std::string deleted_clock;
  std::string parent_placed;  // its parent's register (a project has none)
  std::optional<std::string> parent_left;
  std::string parent_deleted_clock;  // the clock of its parent's "deleted"
};
// A departure: a person's deletion made in the project under its clock and the deletion mark
// (a child's also when it came before its task left); otherwise the newest word of its place
// under the departure mark (a row deleted where it went says nothing of that here); none when
// it has no such word.
std::optional<std::string> departure_clock(const SendFacts& facts);
// An arrival's "deleted" 0: the newest word of its place under the arrival mark, when that is
// newer than its "deleted"; none otherwise (its "deleted" goes as it is).
std::optional<std::string> arrival_clock(const SendFacts& facts);

}  // namespace brindo
