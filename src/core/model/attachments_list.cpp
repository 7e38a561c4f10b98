/*
 * Reads a task's undeleted attachments from the database and turns one into JSON; list_attachments
 * fills the structs that to_json takes.
 */
#include "core/model/attachments_list.h"

namespace brindo {

Json to_json(const AttachmentInfo& info) {
  Json j = Json::object();
  j["id"] = info.id;
  j["name"] = info.name;
  j["size"] = info.size;
  j["created_at"] = info.created_at;
  return j;
}

Result<std::vector<AttachmentInfo>> list_attachments(Store& store, std::string_view task_id) {
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "SELECT id, name, size, created_at FROM attachments WHERE task_id = ?1 AND deleted = 0 "
      "ORDER BY created_at, name"));
  return query_rows(*stmt, {task_id}, [](const Statement& s) -> Result<AttachmentInfo> {
    AttachmentInfo a;
    // The numbers are positions in the SELECT list above, so both must change together; a column
    // that does not read returns its error.
    a.id = BRINDO_TRY(s.get<std::string>(0));
    a.name = BRINDO_TRY(s.get<std::string>(1));
    a.size = BRINDO_TRY(s.get<std::int64_t>(2));
    a.created_at = BRINDO_TRY(s.get<std::string>(3));
    return a;
  });
}

}  // namespace brindo
