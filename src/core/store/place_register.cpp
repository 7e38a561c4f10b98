/*
 * Decides whether a row counts as present or away by comparing two clocks, and keeps its "deleted"
 * column in step with the answer. An update loads the stored register, works out the next one with
 * the pure `next_register`, looks at the row itself only if the outcome depends on it, then
 * settles the column and saves the register. Forgetting a space's departures runs the other way,
 * falling back to what other spaces said. The steps span several statements and open no
 * transaction of their own, except the one-time fill, which begins and commits its own.
 */
#include "core/store/place_register.h"

#include <utility>
#include <vector>

#include "core/store/clock_marks.h"
#include "core/store/store.h"
#include "core/store/value.h"

namespace brindo {
namespace {

// The `meta` key whose presence, whatever its value, says the one-time fill has been done.
constexpr std::string_view kBuiltKey = "place_registers";

// What a register's update reads of the row itself, in one statement: its "deleted" column
// and where it stands.
struct RowPlace {
  // These defaults stand for a row that was not found: it counts as deleted and as standing
  // nowhere, so `private_place` answers false for it.
  bool exists = false;
  std::int64_t deleted = 1;
  bool placed_here = false;          // the row, and a child's task, are here
  std::optional<std::string> place;  // the project of the row, or of a child's task
};

Result<RowPlace> read_row_place(Connection& conn, EntityKind kind, std::string_view id) {
  // A table name cannot be a bound parameter, so it is joined into the text; the id is still
  // bound. The LEFT JOIN keeps a child whose task is missing: it comes back with its own
  // "deleted", a 0 for the task and a null project.
  const std::string table(entity_table(kind));
  const std::string sql = is_task_child(kind)
                              ? "SELECT x.deleted, t.id IS NOT NULL, t.project_id FROM " + table +
                                    " x LEFT JOIN tasks t ON t.id = x.task_id WHERE x.id = ?1"
                              : "SELECT deleted, 1, project_id FROM " + table + " WHERE id = ?1";
  auto stmt = BRINDO_TRY(conn.prepare_cached(sql));
  const auto found =
      BRINDO_TRY(query_optional(*stmt, {id}, [](const Statement& s) -> Result<RowPlace> {
        return RowPlace{true, BRINDO_TRY(s.get<std::int64_t>(0)),
                        BRINDO_TRY(s.get<std::int64_t>(1)) != 0,
                        BRINDO_TRY(s.get<std::optional<std::string>>(2))};
      }));
  return found.value_or(RowPlace{});
}

// Whether the row stands in a private place (in_private_place).
Result<bool> private_place(Connection& conn, const RowPlace& row) {
  // This test has to come first: a child whose task is missing also has a null project and would
  // otherwise pass for private on the next line.
  if (!row.placed_here) return false;
  if (!row.place || row.place->empty()) return true;
  auto shared =
      BRINDO_TRY(conn.prepare_cached("SELECT EXISTS (SELECT 1 FROM shares WHERE project_id = ?1)"));
  return BRINDO_TRY(query_row(*shared, {*row.place},
                              [](const Statement& s) { return s.get<std::int64_t>(0); })) == 0;
}

Status write_column_deleted(Connection& conn, EntityKind kind, std::string_view id,
                            std::int64_t deleted) {
  auto stmt = BRINDO_TRY(conn.prepare_cached("UPDATE " + std::string(entity_table(kind)) +
                                             " SET deleted = ?1 WHERE id = ?2"));
  BRINDO_TRY(stmt->execute({deleted, id}));
  return {};
}

// Sets the row's "deleted" column, unless the row as read already shows that value (or is not
// here): the UPDATE would change nothing.
Status settle_column_deleted(Connection& conn, EntityKind kind, std::string_view id,
                             std::int64_t deleted, const std::optional<RowPlace>& read) {
  // Without a row read beforehand the column's value is unknown, so the UPDATE runs in any case.
  if (read && (!read->exists || read->deleted == deleted)) return {};
  return write_column_deleted(conn, kind, id, deleted);
}

bool same_register(const PlaceRegister& a, const PlaceRegister& b) {
  return a.placed == b.placed && a.left == b.left && a.kept_deleted == b.kept_deleted;
}

Status write_register(Connection& conn, EntityKind kind, std::string_view id,
                      const PlaceRegister& reg) {
  auto stmt = BRINDO_TRY(conn.prepare_cached(
      "INSERT INTO row_places (entity, entity_id, placed, left, kept_deleted) "
      "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (entity, entity_id) DO UPDATE SET "
      "placed = excluded.placed, left = excluded.left, kept_deleted = excluded.kept_deleted"));
  BRINDO_TRY(stmt->execute({entity_name(kind), id, reg.placed, reg.left, reg.kept_deleted}));
  return {};
}

// The newest departure read for a row from each space.
Status keep_departure_of_space(Connection& conn, EntityKind kind, std::string_view id,
                               std::string_view space, const std::string& left) {
  auto read = BRINDO_TRY(conn.prepare_cached(
      "SELECT left FROM row_departures WHERE entity = ?1 AND entity_id = ?2 AND space = ?3"));
  const auto kept = BRINDO_TRY(query_optional(
      *read, {entity_name(kind), id, space},
      [](const Statement& s) -> Result<std::string> { return s.get<std::string>(0); }));
  // Pages can be read again or out of order; an equal or older departure leaves the stored one
  // alone.
  if (kept && compare_place_words(left, *kept) <= 0) return {};
  auto write = BRINDO_TRY(conn.prepare_cached(
      "INSERT INTO row_departures (entity, entity_id, space, left) VALUES (?1, ?2, ?3, ?4) "
      "ON CONFLICT (entity, entity_id, space) DO UPDATE SET left = excluded.left"));
  BRINDO_TRY(write->execute({entity_name(kind), id, space, left}));
  return {};
}

Status drop_departures_of_spaces(Connection& conn, EntityKind kind, std::string_view id) {
  auto stmt = BRINDO_TRY(
      conn.prepare_cached("DELETE FROM row_departures WHERE entity = ?1 AND entity_id = ?2"));
  BRINDO_TRY(stmt->execute({entity_name(kind), id}));
  return {};
}

std::int64_t as_deleted(const Json& value) {
  // A value that is no integer after normalising counts as deleted, 1.
  const Json normal = normal_form(value);
  return normal.is_number_integer() ? normal.get<std::int64_t>() : 1;
}

// The registers of every row whose log holds a change of its place field or of its "deleted".
Status fill_place_registers(Connection& conn) {
  struct Found {
    std::string id;
    std::string placed;
    std::optional<std::string> left;
  };
  for (const EntityKind kind : kAllEntityKinds) {
    if (!has_place_register(kind)) continue;
    const std::string field(place_field(kind));
    // One pass per kind gives each row its greatest placement clock (a change of the place field,
    // or a ".2" mark) and its greatest departure clock (a ".1" mark on "deleted"). A row whose log
    // holds only the person's own deletion comes out with "" and null, and is skipped further
    // down.
    auto rows = BRINDO_TRY(conn.query_rows(
        "SELECT entity_id, "
        "  COALESCE(MAX(CASE WHEN field = ?2 OR hlc LIKE '%.2' THEN hlc END), ''), "
        "  MAX(CASE WHEN field = 'deleted' AND hlc LIKE '%.1' THEN hlc END) "
        "FROM changes WHERE entity = ?1 AND (field = ?2 OR field = 'deleted') "
        "GROUP BY entity_id",
        {entity_name(kind), field}, [](const Statement& s) -> Result<Found> {
          return Found{BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<std::string>(1)),
                       BRINDO_TRY(s.get<std::optional<std::string>>(2))};
        }));
    for (const Found& row : rows) {
      PlaceRegister reg{row.placed, row.left, std::nullopt};
      // The same rule as in `next_register`: a private place keeps no departure. It must run
      // before `away()` is asked, or the row would be hidden by a word that does not count there.
      if (reg.left && BRINDO_TRY(in_private_place(conn, kind, row.id))) reg.left.reset();
      if (reg.away()) {
        // Away by a departure an earlier build stored as "deleted" 1: the person's own
        // "deleted" is the newest change of it that was no departure or arrival.
        const auto person = BRINDO_TRY(conn.query_optional_value<std::string>(
            "SELECT new FROM changes WHERE entity = ?1 AND entity_id = ?2 AND field = 'deleted' "
            "AND hlc NOT LIKE '%.1' AND hlc NOT LIKE '%.2' ORDER BY hlc DESC LIMIT 1",
            {entity_name(kind), row.id}));
        // No such change in the log means the person never deleted the row, so 0 is kept.
        reg.kept_deleted = person && *person == "1" ? 1 : 0;
        BRINDO_TRY(write_column_deleted(conn, kind, row.id, 1));
      }
      // Nothing placed the row and no departure is left after the private check, so it gets no
      // register; later reads treat that as an empty one.
      if (reg.placed.empty() && !reg.left) continue;
      BRINDO_TRY(write_register(conn, kind, row.id, reg));
    }
  }
  return {};
}

}  // namespace

bool has_place_register(EntityKind kind) {
  return kind == EntityKind::Task || kind == EntityKind::Member || is_task_child(kind);
}

// Every kind other than task and member gets "task_id", even one without a register, so ask
// `has_place_register` first.
std::string_view place_field(EntityKind kind) {
  return kind == EntityKind::Task || kind == EntityKind::Member ? "project_id" : "task_id";
}

// The comparison is strict: a departure that compares equal to the placement leaves the row where
// it is.
bool PlaceRegister::away() const { return left && compare_place_words(*left, placed) > 0; }

Result<std::optional<PlaceRegister>> read_place_register(Connection& conn, EntityKind kind,
                                                         std::string_view id) {
  auto stmt = BRINDO_TRY(conn.prepare_cached(
      "SELECT placed, left, kept_deleted FROM row_places WHERE entity = ?1 AND entity_id = ?2"));
  return query_optional(*stmt, {entity_name(kind), id},
                        [](const Statement& s) -> Result<PlaceRegister> {
                          return PlaceRegister{BRINDO_TRY(s.get<std::string>(0)),
                                               BRINDO_TRY(s.get<std::optional<std::string>>(1)),
                                               BRINDO_TRY(s.get<std::optional<std::int64_t>>(2))};
                        });
}

// The placement is handled before the departure. Outside private places a departure is kept even
// when it is older than the placement, since `away()` does the comparing later. With clocks in the
// order 5, 7, 9: placed 5 and left 7 is away; a placement at 9 gives placed 9 and left 7, which is
// present again, and a late departure at 8 raises left to 8 without hiding the row.
PlaceRegister next_register(PlaceRegister reg, const PlaceUpdate& update, bool private_place) {
  if (update.placed && compare_place_words(*update.placed, reg.placed) > 0) {
    reg.placed = *update.placed;
    if (private_place) reg.left.reset();
  }
  if (update.left && !private_place &&
      (!reg.left || compare_place_words(*update.left, *reg.left) > 0))
    reg.left = update.left;
  return reg;
}

Result<bool> update_place_register(Store& store, EntityKind kind, std::string_view id,
                                   const PlaceUpdate& update, std::string_view space) {
  if (!has_place_register(kind)) return false;
  Connection& conn = store.conn;
  // A row without a stored register starts with an empty placement and no departure, and so is not
  // away.
  PlaceRegister reg = BRINDO_TRY(read_place_register(conn, kind, id)).value_or(PlaceRegister{});
  const PlaceRegister before = reg;
  const bool was_away = reg.away();
  // The row is read once, and only when the update needs it: most placements come out alike
  // whether the row stands in a private place or not.
  std::optional<RowPlace> row;
  // The row is read after the caller's write, so it shows the new place and, if "deleted" was
  // written too, its new value. The pointer stays good because `row` is filled only once.
  const auto read_row = [&]() -> Result<const RowPlace*> {
    if (!row) row = BRINDO_TRY(read_row_place(conn, kind, id));
    return &*row;
  };
  if (update.placed || update.left) {
    // Both outcomes are worked out from the same old register, so `own` has to be computed before
    // `reg` is overwritten. They differ when a newer placement meets a kept departure, or when the
    // update brings a newer departure.
    const PlaceRegister own = next_register(reg, update, true);
    reg = next_register(reg, update, false);
    // A departure read from a space is kept for that space too, unless the row stands in a
    // private place, which keeps none.
    const bool kept_for_space = update.left && !space.empty();
    if ((!same_register(reg, own) || kept_for_space) &&
        BRINDO_TRY(private_place(conn, *BRINDO_TRY(read_row())))) {
      reg = own;
    } else if (kept_for_space) {
      BRINDO_TRY(keep_departure_of_space(conn, kind, id, space, *update.left));
    }
    // The departures by space must go along with the register's. If they stayed, a later
    // `forget_departures` could pick one of them up again and restore a departure that the private
    // placement had cancelled.
    if (before.left && !reg.left) BRINDO_TRY(drop_departures_of_spaces(conn, kind, id));
  }
  const bool now_away = reg.away();

  // The person's "deleted": the value just written, else the one kept aside while away, else
  // the column's.
  std::optional<std::int64_t> person;
  if (update.deleted) person = as_deleted(*update.deleted);
  if (now_away) {
    // On the way out the column still holds the person's value and has to be read before it is set
    // to 1. For a row already away the column's 1 says nothing about the person, so the value kept
    // aside is used.
    if (!person) person = was_away ? reg.kept_deleted : BRINDO_TRY(read_row())->deleted;
    reg.kept_deleted = person.value_or(0);
    // An update that carries "deleted" has just put the person's value into the column, so an away
    // row needs its 1 back.
    if (!was_away || update.deleted) BRINDO_TRY(settle_column_deleted(conn, kind, id, 1, row));
  } else if (was_away) {
    BRINDO_TRY(
        settle_column_deleted(conn, kind, id, person.value_or(reg.kept_deleted.value_or(0)), row));
    reg.kept_deleted.reset();
  }
  if (!same_register(reg, before)) BRINDO_TRY(write_register(conn, kind, id, reg));
  return was_away != now_away;
}

// Removes the space's own departure, then takes the newest remaining one as the register's. Say
// the row was placed at 8, space A said 9 and space B said 7: forgetting A lowers the departure
// from 9 to 7, which is older than 8, so the row comes back. Forgetting B instead leaves 9 and the
// row stays away.
Result<bool> forget_departures(Store& store, EntityKind kind, std::string_view id,
                               std::string_view space) {
  if (!has_place_register(kind)) return false;
  Connection& conn = store.conn;
  auto reg = BRINDO_TRY(read_place_register(conn, kind, id));
  if (!reg || !reg->left) return false;
  auto drop = BRINDO_TRY(conn.prepare_cached(
      "DELETE FROM row_departures WHERE entity = ?1 AND entity_id = ?2 AND space = ?3"));
  BRINDO_TRY(drop->execute({entity_name(kind), id, space}));
  auto others = BRINDO_TRY(
      conn.prepare_cached("SELECT left FROM row_departures WHERE entity = ?1 AND entity_id = ?2"));
  const auto lefts = BRINDO_TRY(query_rows(
      *others, {entity_name(kind), id}, [](const Statement& s) { return s.get<std::string>(0); }));
  std::optional<std::string> kept;
  for (const std::string& left : lefts)
    if (compare_place_words(left, *reg->left) <= 0 &&
        (!kept || compare_place_words(left, *kept) > 0))
      kept = left;
  // Another space holds the very same departure as the register, so neither the register nor the
  // column changes.
  if (kept == reg->left) return false;
  const bool was_away = reg->away();
  reg->left = kept;
  const bool now_away = reg->away();
  // The kept value goes into the column before it is cleared from the register; done the other way
  // round it would be lost.
  if (was_away && !now_away) {
    BRINDO_TRY(write_column_deleted(conn, kind, id, reg->kept_deleted.value_or(0)));
    reg->kept_deleted.reset();
  }
  BRINDO_TRY(write_register(conn, kind, id, *reg));
  return was_away && !now_away;
}

Result<std::optional<std::int64_t>> kept_deleted(Connection& conn, EntityKind kind,
                                                 std::string_view id) {
  if (!has_place_register(kind)) return std::optional<std::int64_t>();
  const auto reg = BRINDO_TRY(read_place_register(conn, kind, id));
  // For a present row the column itself is the person's value, so the answer is none rather than a
  // copy of it.
  if (!reg || !reg->away()) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(reg->kept_deleted.value_or(0));
}

// Meant for an away row only, which is not checked here. It is a plain UPDATE: a row without a
// register is left without one, and the call still succeeds.
Status keep_deleted(Connection& conn, EntityKind kind, std::string_view id, std::int64_t deleted) {
  auto stmt = BRINDO_TRY(conn.prepare_cached(
      "UPDATE row_places SET kept_deleted = ?3 WHERE entity = ?1 AND entity_id = ?2"));
  BRINDO_TRY(stmt->execute({entity_name(kind), id, deleted}));
  return {};
}

Result<bool> in_private_place(Connection& conn, EntityKind kind, std::string_view id) {
  if (!has_place_register(kind)) return false;
  // A row that is not in its table reads as not private.
  return private_place(conn, BRINDO_TRY(read_row_place(conn, kind, id)));
}

// The mark is written in the same transaction as the registers, so finding it means the whole fill
// was committed. BEGIN IMMEDIATE takes the write lock at the start; SQLite refuses it inside an
// open transaction, so call this outside of one.
Status build_place_registers(Connection& conn) {
  auto built = BRINDO_TRY(conn.prepare_cached("SELECT 1 FROM meta WHERE key = ?1"));
  if (BRINDO_TRY(query_optional(*built, {kBuiltKey},
                                [](const Statement& s) { return s.get<std::int64_t>(0); })))
    return {};
  BRINDO_TRY(conn.execute_batch("BEGIN IMMEDIATE"));
  if (auto filled = fill_place_registers(conn); !filled) {
    (void)conn.execute_batch("ROLLBACK");
    // The result of the ROLLBACK is dropped so that the caller gets the error that stopped the
    // fill.
    return filled;
  }
  BRINDO_TRY(conn.execute("INSERT INTO meta (key, value) VALUES (?1, '1')", {kBuiltKey}));
  return conn.execute_batch("COMMIT");
}

}  // namespace brindo
