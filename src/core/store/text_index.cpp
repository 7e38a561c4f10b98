#include "core/store/text_index.h"

namespace brindo {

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

}  // namespace brindo
