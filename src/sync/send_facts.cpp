#include "sync/send_facts.h"

#include "core/store/clock_marks.h"
#include "core/store/latest_clocks.h"
#include "core/store/place_register.h"
#include "core/store/txn.h"

namespace brindo {
namespace {

struct Place {
  std::string placed;
  std::optional<std::string> left;
  bool deleted = false;
  std::string deleted_clock;
  std::string parent;  // its task's or project's id
};

Result<Place> read_place(Store& store, EntityKind kind, const std::string& id) {
  Place place;
  const auto reg = BRINDO_TRY(read_place_register(store.conn, kind, id));
  if (reg) {
    place.placed = reg->placed;
    place.left = reg->left;
  }
  if (reg && reg->away())
    place.deleted = reg->kept_deleted.value_or(0) == 1;
  else
    place.deleted = BRINDO_TRY(read_field(store.conn, kind, id, "deleted")) == 1;
  place.deleted_clock =
      BRINDO_TRY(read_latest_clock(store, entity_name(kind), id, "deleted")).value_or("");
  const Json parent = BRINDO_TRY(read_field(store.conn, kind, id, place_field(kind)));
  if (parent.is_string()) place.parent = parent.get<std::string>();
  return place;
}

}  // namespace

Result<SendFacts> read_send_facts(Store& store, const RowKey& row, std::string_view project) {
  const EntityKind kind = BRINDO_TRY(parse_entity(row.entity));
  SendFacts facts;
  if (kind == EntityKind::Project) {
    facts.in_share = row.entity_id == project;
    facts.deleted = BRINDO_TRY(read_field(store.conn, kind, row.entity_id, "deleted")) == 1;
    facts.deleted_clock =
        BRINDO_TRY(read_latest_clock(store, row.entity, row.entity_id, "deleted")).value_or("");
    return facts;
  }
  if (!has_place_register(kind)) return facts;
  const Place own = BRINDO_TRY(read_place(store, kind, row.entity_id));
  facts.child = is_task_child(kind);
  facts.in_share = !facts.child && own.parent == project;
  facts.placed = own.placed;
  facts.left = own.left;
  facts.deleted = own.deleted;
  facts.deleted_clock = own.deleted_clock;
  if (own.parent.empty()) return facts;
  if (is_task_child(kind)) {
    const Place task = BRINDO_TRY(read_place(store, EntityKind::Task, own.parent));
    facts.in_share = task.parent == project;
    facts.parent_placed = task.placed;
    facts.parent_left = task.left;
    facts.parent_deleted_clock = task.deleted_clock;
  } else {
    facts.parent_deleted_clock =
        BRINDO_TRY(read_latest_clock(store, "project", own.parent, "deleted")).value_or("");
  }
  return facts;
}

Result<std::optional<std::string>> departure_of(Store& store, const RowKey& row,
                                                std::string_view project) {
  return departure_clock(BRINDO_TRY(read_send_facts(store, row, project)));
}

}  // namespace brindo
