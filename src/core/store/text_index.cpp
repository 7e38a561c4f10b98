#include "core/store/text_index.h"

#include <algorithm>

namespace brindo {
namespace {

// An indexed table with what keeps its index: the columns indexed and the triggers that add
// new texts (on insert and on update; a bulk writer never deletes rows).
struct IndexedTable {
  std::string_view table;
  std::string_view index;
  std::string_view columns;
  std::string_view placeholders;  // one per column, after the rowid's ?1
  std::string_view insert_trigger;
  std::string_view update_trigger;
};

constexpr IndexedTable kTaskText{"tasks",      "task_text",        "title, notes, waiting_for",
                                 "?2, ?3, ?4", "task_text_insert", "task_text_update"};
constexpr IndexedTable kStepText{"steps", "step_text",        "title",
                                 "?2",    "step_text_insert", "step_text_update"};

// Adds the rows' texts to the index, or with `remove` takes them out as they stand in the
// table. One single-row statement each: unlike a trigger's or an INSERT ... SELECT's, it opens
// no savepoint, so the index keeps gathering in memory, as long as the rowids ascend.
Status index_rows(Connection& conn, const IndexedTable& indexed,
                  const std::vector<std::string>& ids, bool remove) {
  const std::string columns(indexed.columns);
  auto read = BRINDO_TRY(conn.prepare("SELECT rowid, " + columns + " FROM " +
                                      std::string(indexed.table) + " WHERE id = ?1"));
  std::vector<std::vector<SqlValue>> rows;
  rows.reserve(ids.size());
  for (const std::string& id : ids) {
    auto row = BRINDO_TRY(query_optional(read, {id}, [](const Statement& s) {
      std::vector<SqlValue> values;
      values.reserve(static_cast<std::size_t>(s.column_count()));
      for (int col = 0; col < s.column_count(); ++col) values.push_back(s.column_value(col));
      return values;
    }));
    if (row) rows.push_back(std::move(*row));
  }
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    return std::get<std::int64_t>(a[0]) < std::get<std::int64_t>(b[0]);
  });

  const std::string index(indexed.index);
  auto write =
      BRINDO_TRY(conn.prepare("INSERT INTO " + index + " (" + (remove ? index + ", " : "") +
                              "rowid, " + columns + ") VALUES (" + (remove ? "'delete', " : "") +
                              "?1, " + std::string(indexed.placeholders) + ")"));
  for (const std::vector<SqlValue>& row : rows) {
    const std::vector<SqlArg> args(row.begin(), row.end());
    BRINDO_TRY(write.execute(args));
  }
  return {};
}

}  // namespace

const std::string& text_index_batch() {
  // External content: the index keeps no copy of the texts. An update of other columns
  // leaves it alone.
  static const std::string batch = R"(
CREATE VIRTUAL TABLE IF NOT EXISTS task_text USING fts5(title, notes, waiting_for, content='tasks', content_rowid='rowid', tokenize='trigram');
CREATE TRIGGER IF NOT EXISTS task_text_insert AFTER INSERT ON tasks BEGIN
  INSERT INTO task_text (rowid, title, notes, waiting_for) VALUES (new.rowid, new.title, new.notes, new.waiting_for);
END;
CREATE TRIGGER IF NOT EXISTS task_text_update AFTER UPDATE OF title, notes, waiting_for ON tasks BEGIN
  INSERT INTO task_text (task_text, rowid, title, notes, waiting_for) VALUES ('delete', old.rowid, old.title, old.notes, old.waiting_for);
  INSERT INTO task_text (rowid, title, notes, waiting_for) VALUES (new.rowid, new.title, new.notes, new.waiting_for);
END;
CREATE TRIGGER IF NOT EXISTS task_text_delete AFTER DELETE ON tasks BEGIN
  INSERT INTO task_text (task_text, rowid, title, notes, waiting_for) VALUES ('delete', old.rowid, old.title, old.notes, old.waiting_for);
END;
CREATE VIRTUAL TABLE IF NOT EXISTS step_text USING fts5(title, content='steps', content_rowid='rowid', tokenize='trigram');
CREATE TRIGGER IF NOT EXISTS step_text_insert AFTER INSERT ON steps BEGIN
  INSERT INTO step_text (rowid, title) VALUES (new.rowid, new.title);
END;
CREATE TRIGGER IF NOT EXISTS step_text_update AFTER UPDATE OF title ON steps BEGIN
  INSERT INTO step_text (step_text, rowid, title) VALUES ('delete', old.rowid, old.title);
  INSERT INTO step_text (rowid, title) VALUES (new.rowid, new.title);
END;
CREATE TRIGGER IF NOT EXISTS step_text_delete AFTER DELETE ON steps BEGIN
  INSERT INTO step_text (step_text, rowid, title) VALUES ('delete', old.rowid, old.title);
END;
)";
  return batch;
}

Status ensure_text_index(Connection& conn) {
  constexpr std::string_view kHas =
      "SELECT count(*) FROM sqlite_master WHERE name IN ('task_text', 'step_text', "
      "'task_text_insert', 'task_text_update', 'task_text_delete', 'step_text_insert', "
      "'step_text_update', 'step_text_delete')";
  if (BRINDO_TRY(conn.query_value<std::int64_t>(kHas)) == 8) return {};
  // Another process opening the same database waits here, then finds the index made.
  BRINDO_TRY(conn.execute_batch("BEGIN IMMEDIATE"));
  auto made = [&]() -> Status {
    if (BRINDO_TRY(conn.query_value<std::int64_t>(kHas)) == 8) return {};
    // A part left by an interrupted or older build is made anew with the rest.
    BRINDO_TRY(conn.execute_batch(
        "DROP TRIGGER IF EXISTS task_text_insert; DROP TRIGGER IF EXISTS task_text_update;"
        "DROP TRIGGER IF EXISTS task_text_delete; DROP TRIGGER IF EXISTS step_text_insert;"
        "DROP TRIGGER IF EXISTS step_text_update; DROP TRIGGER IF EXISTS step_text_delete;"
        "DROP TABLE IF EXISTS task_text; DROP TABLE IF EXISTS step_text;"));
    BRINDO_TRY(conn.execute_batch(text_index_batch()));
    return conn.execute_batch(
        "INSERT INTO task_text (task_text) VALUES ('rebuild');"
        "INSERT INTO step_text (step_text) VALUES ('rebuild');");
  }();
  if (!made) {
    (void)conn.execute_batch("ROLLBACK");
    return made;
  }
  return conn.execute_batch("COMMIT");
}

Result<PausedTextIndex> pause_text_index(Connection& conn, std::vector<std::string> task_ids,
                                         std::vector<std::string> step_ids) {
  // A row taken out of the index twice would corrupt it.
  for (std::vector<std::string>* ids : {&task_ids, &step_ids}) {
    std::sort(ids->begin(), ids->end());
    ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
  }
  PausedTextIndex paused{std::move(task_ids), std::move(step_ids), {}};
  BRINDO_TRY(index_rows(conn, kTaskText, paused.task_ids, true));
  BRINDO_TRY(index_rows(conn, kStepText, paused.step_ids, true));
  for (const IndexedTable* indexed : {&kTaskText, &kStepText}) {
    for (const std::string_view name : {indexed->insert_trigger, indexed->update_trigger}) {
      const auto sql = BRINDO_TRY(conn.query_optional_value<std::string>(
          "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?1", {name}));
      if (!sql) continue;
      BRINDO_TRY(conn.execute_batch("DROP TRIGGER " + std::string(name)));
      paused.triggers.push_back(*sql);
    }
  }
  return paused;
}

Status resume_text_index(Connection& conn, const PausedTextIndex& paused) {
  BRINDO_TRY(index_rows(conn, kTaskText, paused.task_ids, false));
  BRINDO_TRY(index_rows(conn, kStepText, paused.step_ids, false));
  for (const std::string& sql : paused.triggers) BRINDO_TRY(conn.execute_batch(sql));
  return {};
}

}  // namespace brindo
