#pragma once
// What a device holds of a task and what hangs under it, as text per field, and the lines where
// two devices' copies differ: so that a test of many devices can say "every copy is the same"
// and show, when one is not, which row and field went apart.

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/store/entity.h"
#include "core/store/txn.h"
#include "run_fixture.h"

namespace brindo::testing {

// "{kind} {id} {field}" -> the field's value as compact JSON. A child also has a line
// "{kind} {id}" -> "live" or "deleted"; a dead one has no other, as nobody sees its fields.
using RowCopy = std::map<std::string, std::string>;

// Which fields a copy holds: all of them, or those every member of a shared project sees.
enum class CopyFields { All, Shared };

inline void copy_row(Store& s, EntityKind kind, const std::string& id, CopyFields which,
                     RowCopy& out) {
  for (const std::string_view field : entity_fields(kind)) {
    if (which == CopyFields::Shared && is_private_field(kind, field)) continue;
    const auto value = get_field(s, kind, id, field);
    out[std::string(entity_name(kind)) + " " + id + " " + std::string(field)] =
        value ? json_compact(*value) : "(" + value.error().full() + ")";
  }
}

// The task, and its steps, completions and attachments, live with every field or dead.
inline RowCopy task_copy(Store& s, const std::string& task, CopyFields which) {
  RowCopy out;
  copy_row(s, EntityKind::Task, task, which, out);
  for (const EntityKind kind : {EntityKind::Step, EntityKind::Completion, EntityKind::Attachment}) {
    const std::string table(entity_table(kind));
    const auto rows =
        s.conn
            .query_rows("SELECT id, deleted FROM " + table + " WHERE task_id = ?1", {task},
                        [](const Statement& r) -> Result<std::pair<std::string, int>> {
                          return std::pair(BRINDO_TRY(r.get<std::string>(0)),
                                           BRINDO_TRY(r.get<int>(1)));
                        })
            .value();
    for (const auto& [id, deleted] : rows) {
      const std::string row = std::string(entity_name(kind)) + " " + id;
      out[row] = deleted != 0 ? "deleted" : "live";
      if (deleted == 0) copy_row(s, kind, id, which, out);
    }
  }
  return out;
}

inline RowCopy task_copy(Device& d, const std::string& task, CopyFields which) {
  return d.with([&](Store& s) { return task_copy(s, task, which); });
}

// One line per key whose value differs, or that one side lacks: "key: {a} | {b}". A child
// that one side lacks and the other holds dead counts as the same; one that is live on one
// side only gets its "live | deleted" line alone.
inline std::string copy_diff(const RowCopy& a, const RowCopy& b) {
  std::ostringstream out;
  const auto value_in = [](const RowCopy& copy, const std::string& key) -> std::string {
    const auto found = copy.find(key);
    if (found != copy.end()) return found->second;
    // A key "{kind} {id}" with no space after the id names a child's life.
    return key.find(' ', key.find(' ') + 1) == std::string::npos ? "deleted" : "(none)";
  };
  std::map<std::string, bool> keys;
  for (const auto& [key, value] : a) keys[key] = true;
  for (const auto& [key, value] : b) keys[key] = true;
  std::string differing_row;
  for (const auto& [key, unused] : keys) {
    const std::string left = value_in(a, key);
    const std::string right = value_in(b, key);
    if (left == right) continue;
    if (!differing_row.empty() && key.starts_with(differing_row + " ")) continue;
    if (left == "live" || right == "live") differing_row = key;
    out << "  " << key << ": " << left << " | " << right << "\n";
  }
  return out.str();
}

// Every named device holds the task as the first one does; the failure lists each difference.
inline void expect_same_copies(const std::vector<std::pair<std::string, Device*>>& devices,
                               const std::string& task, CopyFields which, const std::string& what) {
  if (devices.empty()) return;
  const RowCopy first = task_copy(*devices.front().second, task, which);
  for (std::size_t i = 1; i < devices.size(); ++i) {
    const std::string diff = copy_diff(first, task_copy(*devices[i].second, task, which));
    EXPECT_EQ(diff, "") << what << ": " << devices.front().first << " | " << devices[i].first;
  }
}

}  // namespace brindo::testing
