#include "sync/space_row_moves.h"

#include <algorithm>
#include <charconv>

#include "core/store/latest_clocks.h"
#include "core/store/txn.h"
#include "sync/place_clock.h"
#include "sync/row_history.h"
#include "sync/space_departures.h"

namespace brindo {

std::int64_t clock_millis(std::string_view h) {
  std::string_view ms = h.substr(0, h.find('-'));
  if (!ms.empty() && ms.front() == '+') ms.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(ms.data(), ms.data() + ms.size(), value);
  if (ms.empty() || ec != std::errc() || end != ms.data() + ms.size()) return 0;
  return value;
}

bool RowMoves::note_departure(const RowKey& row, const RemoteChange& change) {
  if (change.v.is_string() && change.v.get<std::string>() == person_) return false;
  std::string& newest = left_[row];
  newest = std::max(newest, change.h);
  presence_.erase(row);
  undeleted_.erase(row);
  return true;
}

void RowMoves::note_presence(EntityKind kind, const RemoteChange& change) {
  const bool child = is_task_child(kind);
  const bool place = (change.f == "project_id" && !child) || (change.f == "task_id" && child);
  if (!place && !(change.f == "deleted" && change.v == 0)) return;
  RowKey row{change.e, change.i};
  if (!place) undeleted_.insert(row);
  if (change.f == "task_id" && change.v.is_string())
    parents_[row] = RowKey{"task", change.v.get<std::string>()};
  Presence& seen = presence_[std::move(row)];
  if (seen.h < change.h) seen = Presence{change.h, change.d};
}

Result<std::optional<std::string>> RowMoves::departure_of(Store& store, std::string_view space,
                                                          const RowKey& row) const {
  if (const auto left = left_.find(row); left != left_.end())
    return std::optional<std::string>(left->second);
  return departure_read(store, space, row);
}

Result<bool> RowMoves::departed_before(Store& store, std::string_view space, const RowKey& row,
                                       const std::string& clock) const {
  if (const auto left = left_.find(row); left != left_.end()) return left->second < clock;
  if (!BRINDO_TRY(dead_by_departure(store, space, row))) return false;
  const auto left = BRINDO_TRY(departure_read(store, space, row));
  return left && *left < clock;
}

Result<std::optional<RowKey>> RowMoves::parent_of(Store& store, EntityKind kind,
                                                  const RowKey& row) const {
  if (const auto found = parents_.find(row); found != parents_.end()) return found->second;
  const Json task = BRINDO_TRY(read_field(store.conn, kind, row.entity_id, "task_id"));
  if (!task.is_string()) return std::optional<RowKey>();
  return std::optional<RowKey>(RowKey{"task", task.get<std::string>()});
}

bool left_with_task(std::string_view child_departure, std::string_view task_departure) {
  if (has_mark(child_departure, kDeletionMark)) return false;
  if (has_mark(child_departure, kDepartureMark) && has_mark(task_departure, kDepartureMark))
    return child_departure == task_departure;
  return true;
}

Result<std::map<RowKey, Presence>> RowMoves::returns(Store& store, std::string_view space) const {
  std::map<RowKey, Presence> back;
  for (const auto& [row, seen] : presence_)
    if (row.entity == "task" || row.entity == "member")
      if (undeleted_.contains(row) && BRINDO_TRY(departed_before(store, space, row, seen.h)))
        back[row] = seen;
  for (const auto& [row, own] : presence_) {
    const EntityKind kind = BRINDO_TRY(parse_entity(row.entity));
    if (!is_task_child(kind)) continue;
    Presence seen = own;
    bool with_task = false;
    if (const auto task = BRINDO_TRY(parent_of(store, kind, row)); task) {
      const auto task_back = back.find(*task);
      with_task = task_back != back.end();
      if (with_task && seen.h < task_back->second.h) seen = task_back->second;
    }
    // One a person deleted here comes back only when a person restored it (its "deleted" 0
    // under a clock of its own, not an arrival's).
    const bool restored = undeleted_.contains(row) && !has_mark(own.h, kArrivalMark);
    if ((with_task || undeleted_.contains(row)) &&
        BRINDO_TRY(departed_before(store, space, row, seen.h)) &&
        (restored || !BRINDO_TRY(deleted_by_person(store, space, row))))
      back[row] = seen;
  }
  // What hangs under a task that came back and is dead here: only what left with it.
  std::vector<std::pair<RowKey, Presence>> under;
  for (const auto& [row, seen] : back) {
    if (row.entity != "task") continue;
    const auto task_left = BRINDO_TRY(departure_of(store, space, row));
    for (const RowKey& child : BRINDO_TRY(task_children(store, row.entity_id, true))) {
      if (back.contains(child) || !BRINDO_TRY(departed_before(store, space, child, seen.h)))
        continue;
      const auto child_left = BRINDO_TRY(departure_of(store, space, child));
      if (left_with_task(child_left.value_or(""), task_left.value_or("")))
        under.emplace_back(child, seen);
    }
  }
  back.insert(under.begin(), under.end());
  for (auto& [row, seen] : back)
    if (!has_mark(seen.h, kDepartureMark) && !has_mark(seen.h, kArrivalMark) &&
        !has_mark(seen.h, kDeletionMark))
      seen.h += kArrivalMark;
  return back;
}

namespace {

// Whether a task or member that stands here in another shared project has left it: it is dead
// here, whoever took it away (a departure read from that project's space or from another one,
// a person's deletion here or read from a space). Nobody holds it live here, so no word of a
// holder is overruled; the move's clocks decide against that deletion like any other change.
Result<bool> left_holder(Store& store, const RowKey& row) {
  const EntityKind kind = BRINDO_TRY(parse_entity(row.entity));
  return BRINDO_TRY(read_field(store.conn, kind, row.entity_id, "deleted")) == 1;
}

// Whether the task or member stood in `project` here once: its log holds a change of its
// "project_id" to or from that project. A row another shared project holds here by a move
// older than a move back into `project` was taken out of it by a member, and the newer move
// wins; a row that never stood there (one a member of `project` names by its id alone) never
// comes over on that project's word.
Result<bool> stood_in(Store& store, const RowKey& row, const std::string& project) {
  return field_once_held(store, row, "project_id", Json(project), true);
}

}  // namespace

Result<MovesIn> find_moves_in(Store& store, const ActiveShare& share,
                              std::span<const RemoteChange> changes, std::int64_t limit_ms,
                              const RowSet& kept_waiting) {
  MovesIn out;
  std::map<RowKey, std::string> moves;
  for (const RemoteChange& c : changes) {
    const bool names_project = c.e == "task" || c.e == "member";
    if (!names_project || c.f != "project_id" || clock_millis(c.h) > limit_ms) continue;
    if (!(c.v.is_string() && c.v.get<std::string>() == share.project_id)) continue;
    std::string& newest = moves[RowKey{c.e, c.i}];
    newest = std::max(newest, c.h);
  }
  // A person's restore of a row the page puts into the project: it says where the row lives as
  // of its own clock, which may be newer than the row's place.
  std::map<RowKey, const RemoteChange*> restores;
  for (const RemoteChange& c : changes) {
    if (c.f != "deleted" || c.v != 0 || has_mark(c.h, kArrivalMark)) continue;
    const RowKey row{c.e, c.i};
    if (!moves.contains(row) || clock_millis(c.h) > limit_ms) continue;
    const RemoteChange*& newest = restores[row];
    if (!newest || newest->h < c.h) newest = &c;
  }
  for (const auto& [row, move_clock] : moves) {
    const EntityKind kind = BRINDO_TRY(parse_entity(row.entity));
    if (BRINDO_TRY(project_of_row(store, share, kind, row.entity_id)) != RowPlace::Elsewhere)
      continue;
    const auto placed =
        BRINDO_TRY(read_latest_clock(store, row.entity, row.entity_id, "project_id"));
    const auto holder = BRINDO_TRY(share_holding(store, row));
    if (!holder) continue;
    const bool left = BRINDO_TRY(left_holder(store, row));
    // Nobody holds a dead row in the other project: a restore newer than its move there brings
    // it back into this one, and stands for the move's clock.
    std::string clock = move_clock;
    const auto restore = restores.find(row);
    if (left && restore != restores.end() && restore->second->h > clock &&
        (!placed || *placed < restore->second->h)) {
      clock = restore->second->h;
      out.placed_by_restore.emplace(row, *restore->second);
    }
    if (placed && *placed >= clock) {
      out.held_elsewhere.insert(row);
      continue;
    }
    if (left || BRINDO_TRY(stood_in(store, row, share.project_id)))
      out.moving.insert(row);
    else
      out.waiting[row];
  }
  for (const RowKey& row : kept_waiting)
    if (!out.moving.contains(row)) out.waiting.try_emplace(row);
  for (const RemoteChange& c : changes) {
    if (c.f != "task_id" || !c.v.is_string()) continue;
    const RowKey task{"task", c.v.get<std::string>()};
    if (out.moving.contains(task)) out.moving.insert(RowKey{c.e, c.i});
    if (out.waiting.contains(task)) out.waiting_under.emplace(RowKey{c.e, c.i}, task);
  }
  return out;
}

Result<WaitingVerdict> judge_waiting_move(Store& store, const ActiveShare& share,
                                          const RowKey& row) {
  const EntityKind kind = BRINDO_TRY(parse_entity(row.entity));
  const RowPlace place = BRINDO_TRY(project_of_row(store, share, kind, row.entity_id));
  if (place != RowPlace::Elsewhere) return WaitingVerdict::Release;
  const auto holder = BRINDO_TRY(share_holding(store, row));
  if (!holder) return WaitingVerdict::Drop;
  // One of a row that stood in this project here once goes back to the page, which weighs its
  // clock against the row's place (find_moves_in).
  const bool goes =
      BRINDO_TRY(left_holder(store, row)) || BRINDO_TRY(stood_in(store, row, share.project_id));
  return goes ? WaitingVerdict::Release : WaitingVerdict::Wait;
}

Result<ClocksBefore> read_clocks_before(Store& store, const RowSet& rows) {
  ClocksBefore out;
  for (const RowKey& row : rows) {
    FieldClocks clocks =
        BRINDO_TRY(read_latest_clocks(store, row.entity, row.entity_id, std::nullopt));
    if (!clocks.empty()) out.emplace(row, std::move(clocks));
  }
  return out;
}

RowSet rows_to_send_again(const ClocksBefore& before, std::span<const RemoteChange> page,
                          const RowSet& live_after, const RowSet& whole) {
  std::map<RowKey, FieldClocks> brought;
  for (const RemoteChange& c : page) {
    const RowKey row{c.e, c.i};
    if (!before.contains(row)) continue;
    std::string& newest = brought[row][c.f];
    newest = std::max(newest, c.h);
  }
  RowSet out;
  for (const auto& [row, clocks] : before) {
    if (!live_after.contains(row)) continue;
    const auto kind = parse_entity(row.entity);
    if (!kind) continue;
    const FieldClocks& sent = brought[row];
    for (const auto& [field, clock] : clocks) {
      if (is_private_field(*kind, field)) continue;
      const auto found = sent.find(field);
      const bool missed = found == sent.end() ? whole.contains(row) : found->second < clock;
      if (missed) {
        out.insert(row);
        break;
      }
    }
  }
  return out;
}

}  // namespace brindo
