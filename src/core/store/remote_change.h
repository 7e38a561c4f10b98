#pragma once
// A change as exchanged between devices: one field of one row with its clock text. Its JSON
// form is an object with exactly the keys h, d, e, i, f, v in that order, written compact.

#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/base/json_reader.h"

namespace brindo {

struct RemoteChange {
  std::string h;  // the change's clock text
  std::string d;  // the device id that made it
  std::string e;  // the entity kind name
  std::string i;  // the row id
  std::string f;  // the field name ("_out" in a space's batch: the row left the shared project)
  Json v;         // the new value (a JSON value, not JSON text)

  friend bool operator==(const RemoteChange& a, const RemoteChange& b);
};

Json remote_change_to_json(const RemoteChange& change);
// A JSON array of the changes, compact.
std::string write_remote_changes(const std::vector<RemoteChange>& changes);

// Reads one change from a parsed value. Errors use the system's reader form, naming the
// expectation "struct RemoteChange" ("invalid type: string \"x\", expected struct RemoteChange
// at line 1 column 3", "missing field `v` at line ...").
[[nodiscard]] Result<RemoteChange> read_remote_change(const JsonNode& node);
// Reads a JSON array of changes from text.
[[nodiscard]] Result<std::vector<RemoteChange>> read_remote_changes(std::string_view text);

}  // namespace brindo
