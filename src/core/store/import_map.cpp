/*
 * Ties imported records to the tasks or projects made from them. The reader checks the present
 * state of both entity tables, while the writer stores the pair without looking at them, so a row
 * can outlive its entity. Both sides must agree on the words "project" and "task" for the kind.
 */
#include "core/store/import_map.h"

namespace brindo {
namespace {

// Once its entity is deleted, a record drops out of the snapshot and looks new again.
constexpr std::string_view kSnapshotSql =
    "SELECT m.source_id, m.entity_id, m.entity FROM import_map m\n"
    "  WHERE m.source = ?1 AND (\n"
    "    EXISTS (SELECT 1 FROM tasks t WHERE t.id = m.entity_id AND t.deleted = 0)\n"
    "    OR EXISTS (SELECT 1 FROM projects p WHERE p.id = m.entity_id AND p.deleted = 0))";

std::string_view entity_text(ImportedAs as) {
  return as == ImportedAs::Project ? "project" : "task";
}

}  // namespace

Result<ImportSnapshot> read_import_snapshot(Store& store, std::string_view source) {
  auto stmt = BRINDO_TRY(store.conn.prepare(kSnapshotSql));
  ImportSnapshot snapshot;
  BRINDO_TRY(query_each(stmt, {source}, [&](const Statement& row) -> Status {
    std::string source_id = BRINDO_TRY(row.get<std::string>(0));
    ImportedEntity entity{BRINDO_TRY(row.get<std::string>(1)), ImportedAs::Task};
    // Any stored word but "project" reads as a task.
    if (BRINDO_TRY(row.get<std::string>(2)) == "project") entity.as = ImportedAs::Project;
    snapshot.insert_or_assign(std::move(source_id), std::move(entity));
    return {};
  }));
  return snapshot;
}

Status record_import(Store& store, std::string_view source, std::string_view source_id,
                     ImportedAs as, std::string_view entity_id) {
  BRINDO_TRY(
      store.conn.execute("INSERT OR REPLACE INTO import_map (source, source_id, entity, entity_id) "
                         "VALUES (?1, ?2, ?3, ?4)",
                         {source, source_id, entity_text(as), entity_id}));
  return {};
}

}  // namespace brindo
