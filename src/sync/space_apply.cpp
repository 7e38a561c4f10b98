#include "sync/space_apply.h"

#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/store/latest_clocks.h"
#include "core/store/remote.h"
#include "core/store/txn.h"
#include "sync/outgoing_changes.h"
#include "sync/place_clock.h"
#include "sync/row_history.h"
#include "sync/space_departures.h"
#include "sync/space_held_rows.h"
#include "sync/space_row_moves.h"
#include "sync/space_stale_rows.h"
#include "sync/task_place_merge.h"

namespace brindo {
namespace {

bool travels_in_space(EntityKind kind) {
  switch (kind) {
    case EntityKind::Project:
    case EntityKind::Task:
    case EntityKind::Step:
    case EntityKind::Completion:
    case EntityKind::Attachment:
    case EntityKind::Member:
      return true;
    default:
      return false;
  }
}

// The sorting of one page: what to apply and which rows it concerns. The changes that wait for
// their row's place are kept by HeldRows (space_held_rows.h), and the rows the space should hear
// of again by StaleRows (space_stale_rows.h).
class PageGate {
 public:
  PageGate(Store& store, const ActiveShare& share, std::string_view person)
      : store_(store),
        share_(share),
        person_(person),
        limit_(store.now_ms() + kSpaceClockSlackMs),
        places_(store),
        moves_(person),
        held_(store, share.id) {}

  // Before the page is sorted: the tasks and members it moves into the project from another
  // shared project here, and those whose moves still wait from earlier pages (find_moves_in).
  Status find_moves(std::span<const RemoteChange> changes, const RowSet& kept_waiting) {
    moves_in_ = BRINDO_TRY(find_moves_in(store_, share_, changes, limit_, kept_waiting));
    return {};
  }

  Status admit(const RemoteChange& change) {
    if (clock_millis(change.h) > limit_) return {};
    const auto kind = parse_entity(change.e);
    if (!kind) return {};
    if (change.f == kOutField) return admit_departure(*kind, change);
    if (is_private_field(*kind, change.f)) return {};
    if (const auto restamped = placed_by_restore(change)) return admit(*restamped);

    RowKey row{change.e, change.i};
    if (BRINDO_TRY(keep_if_waiting(*kind, row, change))) return {};
    if (!accepted_.contains(row) && !moves_in_.moving.contains(row)) {
      const RowPlace place = BRINDO_TRY(project_of_row(store_, share_, *kind, change.i));
      if (place == RowPlace::Elsewhere && !BRINDO_TRY(hangs_under_moving_task(*kind, row)))
        return {};
      if (place == RowPlace::Unplaced) accepted_.insert(row);
    }
    if (change.f == "task_id" && is_task_child(*kind)) {
      const std::string task = change.v.is_string() ? change.v.get<std::string>() : std::string();
      const RowKey parent{"task", task};
      if (!accepted_.contains(parent) && !moves_in_.moving.contains(parent) &&
          BRINDO_TRY(project_of_row(store_, share_, EntityKind::Task, task)) == RowPlace::Elsewhere)
        return {};
    }
    if (change.f == "deleted") {
      // An arrival revives what a departure took away, never what a person deleted: the row
      // then leaves the space again, as deleted. So does a step, completion or attachment that
      // a move from another shared project carries.
      if (has_mark(change.h, kArrivalMark) &&
          (!moves_in_.moving.contains(row) || is_task_child(*kind)) &&
          BRINDO_TRY(deleted_here_by_person(*kind, row))) {
        stale_.note_refused(row);
        return {};
      }
      stale_.note_arrival(row, change.h);
      // A move older than a departure read from the space while the row stood in another
      // shared project here comes over dead: that departure is the newer word.
      if (change.v == 0 && moves_in_.moving.contains(row))
        if (const auto left = BRINDO_TRY(departure_read(store_, share_.id, row));
            left && *left > change.h) {
          RemoteChange gone = change;
          gone.h = *left;
          gone.v = 1;
          stale_.note_arrival(row, gone.h);
          held_.add(std::move(gone));
        }
    }
    const bool names_project = *kind == EntityKind::Task || *kind == EntityKind::Member;
    if (change.f == "project_id" && names_project) {
      if (!(change.v.is_string() && change.v.get<std::string>() == share_.project_id)) return {};
      held_.note_place(*kind, change);
    }
    if (change.f == "created_at") brought_whole_.insert(row);
    moves_.note_presence(*kind, change);
    // A task of the project is never in the Inbox: putting a task there takes it out of its
    // project, which reaches a space as a departure, never as this change.
    if (*kind == EntityKind::Task && change.f == "list" && change.v == "inbox") return {};
    // A task or member this device cannot place comes to life only once the space puts it into
    // the project: otherwise a member could make a live row outside it (a task in the Inbox).
    const bool awaits_place = names_project && change.f == "deleted" && accepted_.contains(row);
    touched_.insert(row);
    held_.add(change, awaits_place ? std::optional<RowKey>(std::move(row)) : std::nullopt);
    return {};
  }

  // The changes that wait for their row's place (space_held_rows.h).
  HeldRows& held() { return held_; }

  const RowSet& touched() const { return touched_; }
  // The rows the page brings whole: those it brings back, and those it moves in from another
  // shared project.
  RowSet sent_whole() const {
    RowSet out = returned_;
    out.insert(moves_in_.moving.begin(), moves_in_.moving.end());
    out.insert(brought_whole_.begin(), brought_whole_.end());
    out.insert(children_of_whole_.begin(), children_of_whole_.end());
    return out;
  }
  const std::vector<RowKey>& departed() const { return departed_; }

 private:
  Status admit_departure(EntityKind kind, const RemoteChange& change) {
    if (!travels_in_space(kind)) return {};
    const RowKey row{change.e, change.i};
    if (BRINDO_TRY(left_after_persons_deletion(kind, row))) return {};
    // The departure of a row whose move into the project waits, or goes on in this page, is
    // part of what the space says of it since that move: it waits with the move, and is
    // weighed against it by clocks once the move goes on.
    if (BRINDO_TRY(keep_if_waiting(kind, row, change))) return {};
    const bool moving =
        moves_in_.moving.contains(row) || BRINDO_TRY(hangs_under_moving_task(kind, row));
    // A row that came in earlier in this page, from this space, leaves with it: a member who
    // joins reads a row's arrival and its departure in one page.
    if (!accepted_.contains(row) && !moving) {
      const RowPlace place = BRINDO_TRY(project_of_row(store_, share_, kind, change.i));
      if (place != RowPlace::InProject) {
        // Kept for a task or member that stands in another shared project here: a move into
        // this one older than the departure, read later, does not bring the row back.
        if (place == RowPlace::Elsewhere &&
            (kind == EntityKind::Task || kind == EntityKind::Member) &&
            BRINDO_TRY(share_holding(store_, row)))
          moves_.note_departure(row, change);
        return {};
      }
      // A row that is live in the project here by a move newer than the departure came back
      // after it: the space hears of its return (it enters again with this device's next
      // run), and the departure changes nothing here.
      const bool live_before = BRINDO_TRY(live_rows())->contains(row);
      // Gone here already (its task deleted, say), and not made live again earlier in this
      // page: its own "deleted" stays as it is, and the space needs no departure of it from
      // this device. A row the page brought back before it leaves with the departure, by
      // clocks, like a row the page let in.
      if (!live_before && !moves_.undeleted(row)) {
        moves_.note_departure(row, change);
        departed_.push_back(row);
        return {};
      }
      // A person's deletion of a step, completion or attachment that is newer than its own
      // "deleted" here wins over a later move of its task: only a person's restore keeps it.
      bool deleted_since = false;
      if (live_before && is_task_child(kind) && has_mark(change.h, kDeletionMark)) {
        const auto own =
            BRINDO_TRY(read_latest_clock(store_, row.entity, row.entity_id, "deleted"));
        deleted_since = !own || *own < change.h;
      }
      if (live_before && !deleted_since &&
          BRINDO_TRY(places_.of(row)) + std::string(kArrivalMark) > change.h) {
        stale_.note_return(row);
        return {};
      }
    }
    // This user's own departures reach this user's devices through the account.
    if (change.v.is_string() && change.v.get<std::string>() == person_) return {};
    moves_.note_departure(row, change);
    stale_.note_arrival(row, change.h);
    RemoteChange deletion = change;
    deletion.f = "deleted";
    deletion.v = 1;
    held_.add(std::move(deletion));
    departed_.push_back(RowKey{change.e, change.i});
    return {};
  }

  // A step, completion or attachment that a person deleted (here, or by a departure under the
  // deletion mark earlier in the page), and that the page has not brought back: a later
  // departure, sent by a member who had not read the deletion when its task left, takes nothing
  // more away. It is not taken as the reason the row is gone, so the row does not come back
  // with its task.
  Result<bool> left_after_persons_deletion(EntityKind kind, const RowKey& row) {
    if (!is_task_child(kind) || moves_.undeleted(row)) return false;
    const auto noted = moves_.departures().find(row);
    if (noted != moves_.departures().end() && has_mark(noted->second, kDeletionMark)) return true;
    return deleted_by_person(store_, share_.id, row);
  }

  // Whether a person deleted the row here. Of the rows this device cannot place, only a step,
  // completion or attachment that a person took off its task (an add undone) counts: any other
  // is new here, or a bare row that no change here ever made live or deleted.
  Result<bool> deleted_here_by_person(EntityKind kind, const RowKey& row) {
    if (accepted_.contains(row) &&
        !(is_task_child(kind) && BRINDO_TRY(field_once_held(store_, row, "deleted", Json(1)))))
      return false;
    return deleted_by_person(store_, share_.id, row);
  }

  // A change of a row that waits to come over from another shared project, or of what hangs
  // under such a task: kept with its move instead of applied.
  Result<bool> keep_if_waiting(EntityKind kind, const RowKey& row, const RemoteChange& change) {
    if (moves_in_.waiting.empty()) return false;
    RowKey owner = row;
    if (const auto under = moves_in_.waiting_under.find(row);
        under != moves_in_.waiting_under.end())
      owner = under->second;
    else if (is_task_child(kind) && !moves_in_.waiting.contains(row)) {
      const Json task = BRINDO_TRY(read_field(store_.conn, kind, row.entity_id, "task_id"));
      if (!task.is_string()) return false;
      owner = RowKey{"task", task.get<std::string>()};
    }
    const auto found = moves_in_.waiting.find(owner);
    if (found == moves_in_.waiting.end()) return false;
    found->second.push_back(change);
    return true;
  }

 public:
  // Once the whole page is sorted: the rows it brings back after a departure read from this
  // space (RowMoves::returns). Every member reads the same log, so each brings back the same
  // rows under the same clocks.
  Status find_returns() {
    for (auto& [row, seen] : BRINDO_TRY(moves_.returns(store_, share_.id))) {
      returned_.insert(row);
      stale_.note_arrival(row, seen.h);
      const bool names_project = row.entity == "task" || row.entity == "member";
      touched_.insert(row);
      held_.add(
          RemoteChange{std::move(seen.h), seen.d, row.entity, row.entity_id, "deleted", 0},
          names_project && accepted_.contains(row) ? std::optional<RowKey>(row) : std::nullopt);
    }
    return {};
  }

  // After the apply: keeps the departures the page brought, and the moves that wait for a row
  // to leave another shared project.
  Status store_left() {
    for (const auto& [row, clock] : moves_.departures())
      BRINDO_TRY(note_departure_read(store_, share_.id, row, clock));
    for (const auto& [row, changes] : moves_in_.waiting)
      if (!changes.empty()) BRINDO_TRY(keep_waiting_move(store_, share_.id, row, changes));
    return {};
  }

 private:
  // A step, completion or attachment of a task that the page moves into the project.
  // The page's "project_id" of a row that a person's restore brings back into the project
  // (MovesIn::placed_by_restore), under that restore's clock.
  std::optional<RemoteChange> placed_by_restore(const RemoteChange& change) const {
    if (change.f != "project_id") return std::nullopt;
    const auto restore = moves_in_.placed_by_restore.find(RowKey{change.e, change.i});
    if (restore == moves_in_.placed_by_restore.end() || change.h >= restore->second.h)
      return std::nullopt;
    RemoteChange restamped = change;
    restamped.h = restore->second.h;
    restamped.d = restore->second.d;
    return restamped;
  }

  Result<bool> hangs_under_moving_task(EntityKind kind, const RowKey& row) {
    if (!is_task_child(kind) || moves_in_.moving.empty()) return false;
    const Json task = BRINDO_TRY(read_field(store_.conn, kind, row.entity_id, "task_id"));
    return task.is_string() && moves_in_.moving.contains(RowKey{"task", task.get<std::string>()});
  }

  // The stored clocks of the rows the page makes arrive or come back (rows_to_send_again): rows
  // it touches that stood here but not among the project's live rows (also one dead here outside
  // every project, which the page takes for new), rows it brings back
  // (also one it takes out and brings back in the same page), rows it brings whole (a member
  // that moved one in sends it so, and its copy may have missed edits made while the row was
  // elsewhere there), and the live children here of such a task: one the page lacks is one its
  // sender lacks (its "task_id" reached the sender while the task stood elsewhere there).
 public:
  Result<ClocksBefore> clocks_before() {
    if (touched_.empty()) return ClocksBefore();
    const RowSet& live = *BRINDO_TRY(live_rows());
    RowSet arriving;
    for (const RowKey& row : touched_)
      if (!live.contains(row) || returned_.contains(row) || brought_whole_.contains(row))
        arriving.insert(row);
    for (const RowKey& row : RowSet(arriving)) {
      if (row.entity != "task" || !(returned_.contains(row) || brought_whole_.contains(row) ||
                                    moves_in_.moving.contains(row)))
        continue;
      for (RowKey& child : BRINDO_TRY(task_children(store_, row.entity_id, false)))
        if (live.contains(child) && !touched_.contains(child)) {
          children_of_whole_.insert(child);
          arriving.insert(std::move(child));
        }
    }
    return read_clocks_before(store_, arriving);
  }

 private:
  // The project's live rows as they stood before the page, read once.
  Result<const RowSet*> live_rows() {
    if (!live_before_) live_before_ = BRINDO_TRY(shared_project_rows(store_, share_.project_id));
    return &*live_before_;
  }

 public:
  // After the apply, given the project's live rows: the rows the space should hear of again
  // from this device (space_stale_rows.h). Gives true when there is any.
  Result<bool> answer_stale(const RowSet& rows) {
    return stale_.answer(store_, share_, rows, moves_in_.held_elsewhere);
  }

 private:
  Store& store_;
  const ActiveShare& share_;
  std::string_view person_;
  std::int64_t limit_;
  PlaceClocks places_;
  std::optional<RowSet> live_before_;
  RowMoves moves_;
  MovesIn moves_in_;
  HeldRows held_;
  StaleRows stale_;
  RowHashSet accepted_;
  RowSet touched_;
  RowSet returned_;           // rows the page brings back after a departure
  RowSet brought_whole_;      // rows the page sends with every field (their "created_at")
  RowSet children_of_whole_;  // live children here of such a task that the page lacks
  std::vector<RowKey> departed_;
};

// The moves that waited for this space and may go on now: their rows left the shared project
// they stood in here (or stand in none but this one). Those of rows that now stand outside every
// shared project are dropped; `done` gets the rows of both, `still` the rows that wait on.
Result<std::vector<RemoteChange>> released_moves(Store& store, const ActiveShare& share,
                                                 std::vector<RowKey>& done, RowSet& still) {
  std::vector<RemoteChange> out;
  for (WaitingMove& move : BRINDO_TRY(waiting_moves(store, share.id))) {
    const WaitingVerdict verdict = BRINDO_TRY(judge_waiting_move(store, share, move.row));
    if (verdict == WaitingVerdict::Wait) {
      still.insert(std::move(move.row));
      continue;
    }
    done.push_back(move.row);
    if (verdict == WaitingVerdict::Drop) continue;
    std::move(move.changes.begin(), move.changes.end(), std::back_inserter(out));
  }
  return out;
}

}  // namespace

Result<std::uint64_t> apply_space_changes(Store& store, const ActiveShare& share,
                                          std::string_view person_id,
                                          std::span<const RemoteChange> page, bool* answer) {
  // Moves kept from earlier pages come first, as the log brought them first.
  std::vector<RowKey> released;
  RowSet still_waiting;
  std::vector<RemoteChange> changes =
      BRINDO_TRY(released_moves(store, share, released, still_waiting));
  changes.insert(changes.end(), page.begin(), page.end());

  PageGate gate(store, share, person_id);
  BRINDO_TRY(gate.find_moves(changes, still_waiting));
  for (const RemoteChange& change : changes) BRINDO_TRY(gate.admit(change));
  BRINDO_TRY(gate.find_returns());
  BRINDO_TRY(gate.held().take_held());
  const std::vector<RemoteChange> apply = gate.held().apply_list();
  const ClocksBefore before = BRINDO_TRY(gate.clocks_before());

  const std::uint64_t applied = BRINDO_TRY(apply_remote_changes(store, apply, true));
  // A task this member had taken to the Inbox, that the page puts back into the project by a
  // move the member did not know of, keeps its list "inbox": settled by the newer field.
  BRINDO_TRY(settle_merged_task_places(store, apply));
  BRINDO_TRY(gate.held().store_held());
  for (const RowKey& row : released) BRINDO_TRY(drop_waiting_move(store, share.id, row));
  BRINDO_TRY(gate.store_left());

  const RowSet rows = BRINDO_TRY(shared_project_rows(store, share.project_id));
  for (const RowKey& row : gate.touched())
    if (rows.contains(row)) BRINDO_TRY(record_space_row(store, share.id, row));
  for (const RowKey& row : gate.departed()) BRINDO_TRY(forget_space_row(store, share.id, row));
  bool stale = BRINDO_TRY(gate.answer_stale(rows));
  // A row that arrived or came back on a copy older than this device's goes whole again.
  for (const RowKey& row : rows_to_send_again(before, apply, rows, gate.sent_whole())) {
    BRINDO_TRY(send_whole_again(store, share.id, row));
    stale = true;
  }
  if (answer != nullptr) *answer = *answer || stale;
  return applied;
}

Result<std::uint64_t> release_waiting_moves(Store& store, const ActiveShare& share,
                                            std::string_view person_id, bool* answer) {
  if (BRINDO_TRY(waiting_moves(store, share.id)).empty()) return 0;
  return apply_space_changes(store, share, person_id, {}, answer);
}

}  // namespace brindo
