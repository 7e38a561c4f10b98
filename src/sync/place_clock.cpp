#include "sync/place_clock.h"

#include <algorithm>

#include "core/store/latest_clocks.h"
#include "core/store/txn.h"
#include "sync/row_history.h"
#include "sync/space_departures.h"

namespace brindo {

Result<std::string> PlaceClocks::own(std::string_view entity, const std::string& id,
                                     std::string_view parent, std::string* parent_id,
                                     bool with_deleted) {
  const FieldClocks clocks = BRINDO_TRY(read_latest_clocks(store_, entity, id, std::nullopt));
  std::string newest;
  for (const std::string_view field : {std::string_view("deleted"), parent}) {
    if (field.empty() || (field == "deleted" && !with_deleted)) continue;
    const auto found = clocks.find(std::string(field));
    if (found == clocks.end()) continue;
    // A "deleted" 0 under the arrival mark is part of the move whose clock the mark ends: a
    // departure that move sends to another space goes under that clock, older than the arrival.
    std::string_view clock = found->second;
    if (field == "deleted" && has_mark(clock, kArrivalMark))
      clock.remove_suffix(kArrivalMark.size());
    newest = std::max(newest, std::string(clock));
  }
  if (parent_id != nullptr) {
    const EntityKind kind = BRINDO_TRY(parse_entity(entity));
    const Json value = BRINDO_TRY(read_field(store_.conn, kind, id, parent));
    *parent_id = value.is_string() ? value.get<std::string>() : std::string();
  }
  return newest;
}

Result<std::string> PlaceClocks::project(const std::string& id) {
  if (id.empty()) return std::string();
  if (const auto found = projects_.find(id); found != projects_.end()) return found->second;
  std::string clock = BRINDO_TRY(own("project", id, "", nullptr));
  projects_.emplace(id, clock);
  return clock;
}

Result<std::string> PlaceClocks::task(const std::string& id) {
  if (id.empty()) return std::string();
  if (const auto found = tasks_.find(id); found != tasks_.end()) return found->second;
  std::string project_id;
  std::string clock = BRINDO_TRY(own("task", id, "project_id", &project_id));
  clock = std::max(clock, BRINDO_TRY(project(project_id)));
  tasks_.emplace(id, clock);
  return clock;
}

Result<std::string> PlaceClocks::of(const RowKey& row) {
  if (row.entity == "project") return project(row.entity_id);
  if (row.entity == "task") return task(row.entity_id);
  std::string parent_id;
  if (row.entity == "member") {
    const std::string clock = BRINDO_TRY(own(row.entity, row.entity_id, "project_id", &parent_id));
    return std::max(clock, BRINDO_TRY(project(parent_id)));
  }
  if (const auto kind = parse_entity(row.entity); kind && is_task_child(*kind)) {
    const std::string clock = BRINDO_TRY(own(row.entity, row.entity_id, "task_id", &parent_id));
    // One taken off its task (an add undone) leaves a space with the task it hung under last:
    // not before that task's arrival, which would bring it back.
    if (parent_id.empty()) parent_id = BRINDO_TRY(last_text_of(store_, row, "task_id"));
    return std::max(clock, BRINDO_TRY(task(parent_id)));
  }
  return own(row.entity, row.entity_id, "", nullptr);
}

Result<std::string> PlaceClocks::of_live_child(const RowKey& row) {
  std::string parent_id;
  const std::string clock =
      BRINDO_TRY(own(row.entity, row.entity_id, "task_id", &parent_id, false));
  return std::max(clock, BRINDO_TRY(task(parent_id)));
}

Result<std::string> departure_clock(Store& store, PlaceClocks& places, std::string_view space,
                                    const RowKey& row) {
  // A live step, completion or attachment leaves with its task, or by a move to another task:
  // a restore of it made since, where its task went, says nothing of when it left, and would
  // make its departure newer than that restore.
  const EntityKind kind = BRINDO_TRY(parse_entity(row.entity));
  const bool live_child = is_task_child(kind) &&
                          BRINDO_TRY(read_field(store.conn, kind, row.entity_id, "deleted")) == 0;
  const std::string place =
      live_child ? BRINDO_TRY(places.of_live_child(row)) : BRINDO_TRY(places.of(row));
  std::string clock = place.empty() ? tick_clock_now(store) : place;
  clock += BRINDO_TRY(deleted_by_person(store, space, row)) ? kDeletionMark : kDepartureMark;
  return clock;
}

Result<bool> deleted_by_person(Store& store, std::string_view space, const RowKey& row) {
  const EntityKind kind = BRINDO_TRY(parse_entity(row.entity));
  if (BRINDO_TRY(read_field(store.conn, kind, row.entity_id, "deleted")) != 1) return false;
  const auto deleted = BRINDO_TRY(read_latest_clock(store, row.entity, row.entity_id, "deleted"));
  if (deleted && has_mark(*deleted, kDepartureMark)) return false;
  // A step, completion or attachment whose deletion came under the deletion mark: its sender
  // knew a person deleted it, and a departure read since took nothing more away.
  if (deleted && has_mark(*deleted, kDeletionMark) && is_task_child(kind)) return true;
  return !BRINDO_TRY(dead_by_departure(store, space, row));
}

}  // namespace brindo
