/*
 * Gathers what is known of a row's place from its place register, its own table and the latest
 * logged clock of its "deleted". A project is answered directly; a row of another kind with a
 * place register is read through its Place, and then its parent task or project supplies the
 * parent facts. Tasks and project clocks stay in the reader's maps and are not refreshed, so a
 * reader kept across a store change would answer with old facts.
 */
#include "sync/send_facts.h"

#include "core/store/clock_marks.h"
#include "core/store/latest_clocks.h"
#include "core/store/place_register.h"
#include "core/store/txn.h"
#include "core/store/value.h"

namespace brindo {
namespace {

using Place = SendFactsReader::Place;

// A missing register leaves placed empty and left unset; a missing row leaves the parent empty.
// Neither is an error.
Result<Place> read_place(Store& store, EntityKind kind, const std::string& id) {
  Place place;
  const auto reg = BRINDO_TRY(read_place_register(store.conn, kind, id));
  if (reg) {
    place.placed = reg->placed;
    place.left = reg->left;
  }
  // The row's "deleted" column and where it stands, in one statement.
  auto stmt = BRINDO_TRY(
      store.conn.prepare_cached("SELECT deleted, " + std::string(place_field(kind)) + " FROM " +
                                std::string(entity_table(kind)) + " WHERE id = ?1"));
  struct Columns {
    Json deleted;
    Json parent;
  };
  const auto columns =
      BRINDO_TRY(query_optional(*stmt, {id}, [](const Statement& s) -> Result<Columns> {
        return Columns{sql_to_json(s.column_value(0)), sql_to_json(s.column_value(1))};
      }));
  // While the register says the row is away, the "deleted" kept there decides and the column is
  // ignored; with none kept it counts as not deleted.
  if (reg && reg->away())
    place.deleted = reg->kept_deleted.value_or(0) == 1;
  else
    place.deleted = columns && columns->deleted == 1;
  place.deleted_clock =
      BRINDO_TRY(read_latest_clock(store, entity_name(kind), id, "deleted")).value_or("");
  // A null place leaves the parent empty, which read() takes as having no parent.
  if (columns && columns->parent.is_string()) place.parent = columns->parent.get<std::string>();
  return place;
}

}  // namespace

Result<Place> SendFactsReader::place(EntityKind kind, const std::string& id) {
  if (kind != EntityKind::Task) return read_place(store_, kind, id);
  if (const auto found = tasks_.find(id); found != tasks_.end()) return found->second;
  Place read = BRINDO_TRY(read_place(store_, kind, id));
  tasks_.emplace(id, read);
  return read;
}

// An empty clock is remembered too, so a project without a logged "deleted" is also looked up only
// once.
Result<std::string> SendFactsReader::project_deleted_clock(const std::string& project) {
  if (const auto found = projects_.find(project); found != projects_.end()) return found->second;
  std::string clock =
      BRINDO_TRY(read_latest_clock(store_, "project", project, "deleted")).value_or("");
  projects_.emplace(project, clock);
  return clock;
}

Result<SendFacts> SendFactsReader::read(const RowKey& row) {
  const EntityKind kind = BRINDO_TRY(parse_entity(row.entity));
  SendFacts facts;
  if (kind == EntityKind::Project) {
    facts.in_share = row.entity_id == project_;
    facts.deleted = BRINDO_TRY(read_field(store_.conn, kind, row.entity_id, "deleted")) == 1;
    facts.deleted_clock = BRINDO_TRY(project_deleted_clock(row.entity_id));
    return facts;
  }
  if (!has_place_register(kind)) return facts;
  const Place own = BRINDO_TRY(place(kind, row.entity_id));
  facts.child = is_task_child(kind);
  // A child's parent is a task id, so comparing it with the project would mean nothing; its answer
  // comes from the task below.
  facts.in_share = !facts.child && own.parent == project_;
  facts.placed = own.placed;
  facts.left = own.left;
  facts.deleted = own.deleted;
  facts.deleted_clock = own.deleted_clock;
  // Without a parent there is nothing to look up, and the parent facts keep their initial values.
  if (own.parent.empty()) return facts;
  // A step under task T, with T in project P, has own.parent T and task.parent P, so it is in the
  // share of P. Moving T changes this for the step though the step's own row stays the same.
  if (is_task_child(kind)) {
    const Place task = BRINDO_TRY(place(EntityKind::Task, own.parent));
    facts.in_share = task.parent == project_;
    facts.parent_placed = task.placed;
    facts.parent_left = task.left;
    facts.parent_deleted_clock = task.deleted_clock;
  } else {
    // A project parent gives only its clock; parent_placed and parent_left are filled for children
    // of tasks alone.
    facts.parent_deleted_clock = BRINDO_TRY(project_deleted_clock(own.parent));
  }
  return facts;
}

Result<std::optional<std::string>> SendFactsReader::departure(const RowKey& row) {
  return departure_clock(BRINDO_TRY(read(row)));
}

}  // namespace brindo
