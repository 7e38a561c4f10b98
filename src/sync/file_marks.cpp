/*
 * Clears a space's upload marks by setting them to no value, directly for an attachment and
 * through a lookup of its files for a task.
 */
#include "sync/file_marks.h"

#include <string>

#include "core/store/meta_keys.h"

namespace brindo {

Status rearm_file_upload(Store& store, std::string_view space, const RowKey& row) {
  if (row.entity == "attachment")
    return meta_set(store, meta_key::file_up_in_space(space, row.entity_id), std::nullopt);
  if (row.entity != "task") return {};
  auto stmt =
      BRINDO_TRY(store.conn.prepare_cached("SELECT id FROM attachments WHERE task_id = ?1"));
  // The query does not look at `deleted`, so marks of deleted attachments go too.
  const auto files = BRINDO_TRY(
      query_rows(*stmt, {row.entity_id}, [](const Statement& s) { return s.get<std::string>(0); }));
  for (const std::string& id : files)
    BRINDO_TRY(meta_set(store, meta_key::file_up_in_space(space, id), std::nullopt));
  return {};
}

}  // namespace brindo
