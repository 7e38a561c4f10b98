#pragma once
// Where a task, member, step, completion or attachment stands, kept as a register: the row's
// place field (a task's or member's "project_id", the others' "task_id") says where, and the
// table `row_places` keeps the clock of the newest word that put it there and of the newest
// departure this device read for it from a shared project. Every write of a place field, here
// or from another device, moves the register in the same transaction, and a shared project's
// words move it through update_place_register; nothing works a row's place out of the change log.
//
// A departure newer than the placement means the row left for a place this device cannot see:
// it is away. An away row's "deleted" column stands at 1, so that every list, count and shared
// project passes it over, while the person's own "deleted" (the field the log keeps, which a
// departure never writes) is kept aside in the register and comes back with a newer placement.
// A row in a private place (no project, or a project that was never shared) is never away: a
// shared project's word does not take a row out of one. A placement into such a place forgets
// the departures read before it, and a departure read while the row stands there is not kept.
//
// The tables are device-local and never synced: each device reads the same logs and comes to the
// same registers. Beside `row_places`, `row_departures` keeps the newest departure read for a row
// from each space, so that leaving one shared project forgets only what its space said.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/store/clock_marks.h"
#include "core/store/entity.h"
#include "core/store/sqlite.h"

namespace brindo {

struct Store;

// Whether rows of the kind have a place register: tasks, members and a task's children.
bool has_place_register(EntityKind kind);
// The field that says where such a row stands: "project_id" or "task_id".
std::string_view place_field(EntityKind kind);

struct PlaceRegister {
  std::string placed;               // clock of the newest word that put the row in its place
  std::optional<std::string> left;  // clock of the newest departure read from a shared project
  std::optional<std::int64_t> kept_deleted;  // while away: the person's "deleted"

  // A departure newer than the placement.
  bool away() const;
};

// The row's register; none when nothing ever placed it or made it leave.
[[nodiscard]] Result<std::optional<PlaceRegister>> read_place_register(Connection& conn,
                                                                       EntityKind kind,
                                                                       std::string_view id);

// What one write changes in a row's register.
struct PlaceUpdate {
  std::optional<std::string> placed;  // a placement's clock: kept when newer
  std::optional<std::string> left;    // a departure's clock: kept when newer
  std::optional<Json> deleted;        // the person's "deleted", just written into the column
};

// The register after `update`'s placement and departure, for a row that stands (after the
// write) in a private place or not: a placement is kept when newer, and there forgets the
// departures read before it; a departure is kept when newer, and never there. Pure.
PlaceRegister next_register(PlaceRegister reg, const PlaceUpdate& update, bool private_place);

// Moves the register of a row and settles its "deleted" column: 1 while away, the person's value
// otherwise. Gives whether the row came or went away. A row of a kind without a register is left
// alone. `space` names the shared project's space whose page read the departure: the newest
// departure read from each space is kept besides (table `row_departures`), so that one space's
// can be forgotten alone. Errors: the connection's.
[[nodiscard]] Result<bool> update_place_register(Store& store, EntityKind kind, std::string_view id,
                                                 const PlaceUpdate& update,
                                                 std::string_view space = {});

// Forgets the departures read for a row from the space `space`: the row keeps the newest one
// read from another space, and stands again where its place field says when there is none (or
// none newer than its placement), with the person's "deleted" in its column. A departure kept
// without its space (read by an earlier build) is forgotten too. Gives whether it came back.
// Errors: the connection's.
[[nodiscard]] Result<bool> forget_departures(Store& store, EntityKind kind, std::string_view id,
                                             std::string_view space);

// The person's "deleted" of an away row, which its column does not show; none when the row is
// not away.
[[nodiscard]] Result<std::optional<std::int64_t>> kept_deleted(Connection& conn, EntityKind kind,
                                                               std::string_view id);
// Sets it, for a write of "deleted" while the row is away (the column stays 1).
[[nodiscard]] Status keep_deleted(Connection& conn, EntityKind kind, std::string_view id,
                                  std::int64_t deleted);

// Whether the row stands in a private place: no project, or a project no share was ever made of
// (a task's child: under a task there). A row whose task is not here is not.
[[nodiscard]] Result<bool> in_private_place(Connection& conn, EntityKind kind, std::string_view id);

// Once per database: fills the registers of a log written before they were kept, from the
// clocks of its place fields and of the arrivals and departures an earlier build stored as
// "deleted" changes (".2" and ".1" marks). Errors: the connection's.
[[nodiscard]] Status build_place_registers(Connection& conn);

}  // namespace brindo
