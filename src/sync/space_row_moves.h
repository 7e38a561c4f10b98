#pragma once
// A row's comings and goings in one pulled page of a space, kept apart from the rest of the
// page gate (space_apply.h) so that each rule can be read and tried alone.
//
// Inputs, read from the page in its order:
// - departures: another member's "_out" of a row (this user's own are left to the account);
// - presences: a change that puts a row into the project (its place, or "deleted" 0);
// - moves: a task or member the page moves in from another shared project here.
// Outputs:
// - returns: the rows a departure read from this space took away that the page brings back,
//   with the clock their "deleted" 0 goes under;
// - waiting moves: moves in that wait for their row to leave the shared project holding it,
//   with the changes of the row and of what hangs under it (space_departures.h);
// - the verdict on a waiting move once its holder's log was read: wait, go on, or drop;
// - rows to send again: rows the page brings into the project here whose copy on the sender
//   missed a change this device holds.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/base/error.h"
#include "core/store/latest_clocks.h"
#include "core/store/remote_change.h"
#include "core/store/store.h"
#include "sync/shared_rows.h"

namespace brindo {

// The milliseconds of a clock text: the part before the first "-", one leading "+" allowed;
// anything that does not read counts as 0.
std::int64_t clock_millis(std::string_view h);

struct RowKeyHash {
  std::size_t operator()(const RowKey& k) const {
    return std::hash<std::string>()(k.entity) * 31 + std::hash<std::string>()(k.entity_id);
  }
};
using RowHashSet = std::unordered_set<RowKey, RowKeyHash>;

// The newest clock, and its device, of a change that puts a row into the project.
struct Presence {
  std::string h;
  std::string d;
};

// What a page says of rows leaving and entering the project, in page order.
class RowMoves {
 public:
  explicit RowMoves(std::string_view person) : person_(person) {}

  // Another member's departure of the row: what the page brought of the row before it no longer
  // counts as its return. A departure carrying this user's own person id is not counted: it
  // reaches this user's devices through the account. Gives whether it was counted.
  bool note_departure(const RowKey& row, const RemoteChange& change);
  // A change that puts the row into the project: its place ("project_id" of a task or member,
  // "task_id" of what hangs under a task) or its "deleted" 0.
  void note_presence(EntityKind kind, const RemoteChange& change);

  // Newest counted departure per row.
  const std::map<RowKey, std::string>& departures() const { return left_; }
  // Newest presence per row after its last departure.
  const std::map<RowKey, Presence>& presences() const { return presence_; }
  // Whether the page so far sets the row's "deleted" 0 after its last departure.
  bool undeleted(const RowKey& row) const { return undeleted_.contains(row); }

  // The rows the page brings back after a departure read from this space (here or in an
  // earlier page), with the clock their "deleted" 0 goes under (the arrival mark added once).
  // A task or member comes back when the page puts it into the project again under a clock
  // newer than its departure and brings its "deleted" 0 (a return sends the row whole: a place
  // alone, which any member could send, brings nothing back). A step, completion or attachment
  // comes back on its own terms, or with its task when it left with it: not when a person
  // deleted it (see left_with_task).
  [[nodiscard]] Result<std::map<RowKey, Presence>> returns(Store& store,
                                                           std::string_view space) const;

 private:
  Result<bool> departed_before(Store& store, std::string_view space, const RowKey& row,
                               const std::string& clock) const;
  Result<std::optional<std::string>> departure_of(Store& store, std::string_view space,
                                                  const RowKey& row) const;
  Result<std::optional<RowKey>> parent_of(Store& store, EntityKind kind, const RowKey& row) const;

  std::string person_;
  std::map<RowKey, Presence> presence_;
  RowSet undeleted_;                    // rows the page sets "deleted" 0 after their departure
  std::map<RowKey, RowKey> parents_;    // the task each step, completion... is put under
  std::map<RowKey, std::string> left_;  // newest departure another member sent, per row
};

// Whether a child of a task that is coming back left with it, judged by the two departures read
// from the space: not when the child's carries the deletion mark (a person deleted it), nor
// when both carry the departure mark under different clocks (it left at another time). A plain
// departure clock (an earlier build, a peer of the plain records) tells nothing: the child
// comes back.
bool left_with_task(std::string_view child_departure, std::string_view task_departure);

// The moves a page makes into the share's project from another project here, by a
// "project_id" newer than the one here.
struct MovesIn {
  // Rows that left the shared project that held them, or stood in this one before: they come
  // over.
  RowHashSet moving;
  std::map<RowKey, std::vector<RemoteChange>> waiting;  // rows that have not left it yet
  std::map<RowKey, RowKey> waiting_under;  // the page's rows under a waiting task, to it
  // Rows the page puts into the project that stand here in another shared project by a newer
  // move, live or dead since: this member tells the space they left it (their departure under
  // that move's clock, or the deletion's), so that a member holding an older copy here lets
  // them go.
  RowSet held_elsewhere;
  // Moving rows that are dead in the other project, whose place there is newer than the page's
  // "project_id" but older than a person's restore in the page: the restore, whose clock the
  // page's "project_id" takes.
  std::map<RowKey, RemoteChange> placed_by_restore;
};

// Only a row that stands in another *shared* project here comes over: once it left that project
// here (it is dead here, whatever took it away; otherwise it waits), or at once when it stood in
// the share's project here before (a member took it out of there by a move older than this one:
// the newer move wins, and this member's departure tells the other project); a row outside every
// shared project is moved by the account's own devices only. Of a row dead in that project, a
// person's restore in the page counts as the move when it is the newer. Changes stamped past
// `limit_ms` count for nothing. `kept_waiting`: rows whose moves wait from earlier pages; what
// the page says of them (a departure among it) waits with those moves, wherever the server cut
// the pages.
[[nodiscard]] Result<MovesIn> find_moves_in(Store& store, const ActiveShare& share,
                                            std::span<const RemoteChange> changes,
                                            std::int64_t limit_ms, const RowSet& kept_waiting);

// What becomes of a move that waited for its row to leave another shared project here.
enum class WaitingVerdict {
  Wait,     // the row still stands in that project
  Release,  // it is dead there, or stood in this one here once (or stands in it, or none is
            // active): the move goes on
  Drop,     // it went to a project outside every shared one: the space's word is dropped
};
[[nodiscard]] Result<WaitingVerdict> judge_waiting_move(Store& store, const ActiveShare& share,
                                                        const RowKey& row);

// The stored clocks of rows a page brings into the project, read before the page is applied.
using ClocksBefore = std::map<RowKey, FieldClocks>;

// Reads them for each of `rows` that has any: the rows a page makes arrive or come back, and
// that stood here already.
[[nodiscard]] Result<ClocksBefore> read_clocks_before(Store& store, const RowSet& rows);

// The rows of `before` that are live rows of the project after the page (`live_after`) and of
// which this device held a change of a non-private field newer than what the page brought for
// that field; for a row the page sends whole (`whole`: one that came back, moved in from
// another shared project or came with its "created_at", and a live step, completion or
// attachment here of such a task that the page lacks), also one of a field the page did not
// bring (a field its sender never had a change of). Their sender's copy missed that change
// while the row was away (an edit that reached a device where the row stood elsewhere is
// dropped there, a child's "task_id" among them): this device sends the row whole again, so
// that every member keeps each field's newest change.
RowSet rows_to_send_again(const ClocksBefore& before, std::span<const RemoteChange> page,
                          const RowSet& live_after, const RowSet& whole);

}  // namespace brindo
