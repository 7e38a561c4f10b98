/*
 * Holds the database layout as SQL text and brings a connection's database up to it. create_schema
 * runs the table batch; migrate_schema then adds missing columns, drops read indexes whose text
 * has changed, creates the read indexes and ends with the text index. The order matters: columns
 * can only be added to tables that exist, and the read indexes name columns that an older database
 * gains in the migration loop. Nothing here opens a transaction, so unless the caller has one
 * open, steps done before a failure stay done, and a later run finds them and goes on from there.
 */
#include "core/store/schema.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/store/text_index.h"

namespace brindo {

// An existing table is left as it is, even when its columns differ from the text here. A column
// added only here therefore reaches new databases alone; older ones need an entry in kMigrations
// too, as `today_sort` has. For the same reason, an index in this batch must not name a migrated
// column: on an older database it would fail before the migrations run. Rows inserted without a
// value for `deleted` get 1, which keeps them out of the indexes limited to `deleted = 0`.
const std::string& schema_creation_batch() {
  // areas, projects and contexts get `icon` from a migration, in a new database too.
  static const std::string batch = R"(
CREATE TABLE IF NOT EXISTS meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS areas (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL DEFAULT '',
  sort REAL NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT '',
  deleted INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE IF NOT EXISTS projects (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL DEFAULT '',
  notes TEXT NOT NULL DEFAULT '',
  area_id TEXT,
  status TEXT NOT NULL DEFAULT 'active',
  due TEXT,
  sort REAL NOT NULL DEFAULT 0,
  completed_at TEXT,
  created_at TEXT NOT NULL DEFAULT '',
  deleted INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE IF NOT EXISTS tasks (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL DEFAULT '',
  notes TEXT NOT NULL DEFAULT '',
  list TEXT NOT NULL DEFAULT 'inbox',
  project_id TEXT,
  area_id TEXT,
  waiting_for TEXT,
  due TEXT,
  defer_until TEXT,
  reminder_at TEXT,
  reminder_seen TEXT,
  later INTEGER NOT NULL DEFAULT 1,
  important INTEGER NOT NULL DEFAULT 0,
  urgent INTEGER NOT NULL DEFAULT 0,
  assignee TEXT,
  my_day TEXT,
  recurrence TEXT,
  status TEXT NOT NULL DEFAULT 'open',
  completed_at TEXT,
  sort REAL NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT '',
  deleted INTEGER NOT NULL DEFAULT 1,
  today_sort REAL
);
CREATE INDEX IF NOT EXISTS tasks_list ON tasks(status, list) WHERE deleted = 0;
CREATE INDEX IF NOT EXISTS tasks_project ON tasks(project_id) WHERE deleted = 0;
CREATE TABLE IF NOT EXISTS steps (
  id TEXT PRIMARY KEY,
  task_id TEXT NOT NULL DEFAULT '',
  title TEXT NOT NULL DEFAULT '',
  done INTEGER NOT NULL DEFAULT 0,
  done_at TEXT,
  sort REAL NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT '',
  deleted INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX IF NOT EXISTS steps_task ON steps(task_id);
CREATE TABLE IF NOT EXISTS attachments (
  id TEXT PRIMARY KEY,
  task_id TEXT NOT NULL DEFAULT '',
  name TEXT NOT NULL DEFAULT '',
  path TEXT NOT NULL DEFAULT '',
  size INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT '',
  deleted INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX IF NOT EXISTS attachments_task ON attachments(task_id);
CREATE TABLE IF NOT EXISTS shares (
  id TEXT PRIMARY KEY,
  project_id TEXT NOT NULL DEFAULT '',
  space_key TEXT NOT NULL DEFAULT '',
  url TEXT NOT NULL DEFAULT '',
  owner INTEGER NOT NULL DEFAULT 0,
  state TEXT NOT NULL DEFAULT 'on',
  created_at TEXT NOT NULL DEFAULT '',
  deleted INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE IF NOT EXISTS members (
  id TEXT PRIMARY KEY,
  project_id TEXT NOT NULL DEFAULT '',
  person TEXT NOT NULL DEFAULT '',
  name TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT '',
  deleted INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE IF NOT EXISTS space_rows (
  space TEXT NOT NULL,
  entity TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  PRIMARY KEY (space, entity, entity_id)
);
CREATE TABLE IF NOT EXISTS row_places (
  entity TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  placed TEXT NOT NULL DEFAULT '',
  left TEXT,
  kept_deleted INTEGER,
  PRIMARY KEY (entity, entity_id)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS row_departures (
  entity TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  space TEXT NOT NULL,
  left TEXT NOT NULL,
  PRIMARY KEY (entity, entity_id, space)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS held_files (
  space TEXT NOT NULL,
  file TEXT NOT NULL,
  path TEXT NOT NULL,
  data TEXT NOT NULL,
  seq INTEGER NOT NULL,
  PRIMARY KEY (space, file)
);
CREATE TABLE IF NOT EXISTS held_changes (
  hlc TEXT NOT NULL,
  device TEXT NOT NULL,
  entity TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  field TEXT NOT NULL,
  value TEXT NOT NULL,
  from_space INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (entity, entity_id, field, hlc)
);
CREATE TABLE IF NOT EXISTS settings (
  id TEXT PRIMARY KEY,
  value TEXT,
  created_at TEXT NOT NULL DEFAULT '',
  deleted INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE IF NOT EXISTS contexts (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL DEFAULT '',
  sort REAL NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT '',
  deleted INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE IF NOT EXISTS task_contexts (
  id TEXT PRIMARY KEY,
  task_id TEXT NOT NULL DEFAULT '',
  context_id TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT '',
  deleted INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX IF NOT EXISTS task_contexts_task ON task_contexts(task_id);
CREATE TABLE IF NOT EXISTS completions (
  id TEXT PRIMARY KEY,
  task_id TEXT NOT NULL DEFAULT '',
  completed_at TEXT,
  due TEXT,
  created_at TEXT NOT NULL DEFAULT '',
  deleted INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX IF NOT EXISTS completions_task ON completions(task_id);
CREATE TABLE IF NOT EXISTS txns (
  id TEXT PRIMARY KEY,
  seq INTEGER NOT NULL,
  label TEXT NOT NULL,
  kind TEXT NOT NULL,
  reverts TEXT,
  undone INTEGER NOT NULL DEFAULT 0,
  device TEXT NOT NULL,
  hlc TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS txns_seq ON txns(seq);
CREATE TABLE IF NOT EXISTS changes (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  txn TEXT NOT NULL,
  hlc TEXT NOT NULL,
  device TEXT NOT NULL,
  entity TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  field TEXT NOT NULL,
  old TEXT NOT NULL,
  new TEXT NOT NULL,
  synced INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS changes_txn ON changes(txn);
CREATE INDEX IF NOT EXISTS changes_field ON changes(entity, entity_id, field);
CREATE INDEX IF NOT EXISTS changes_unsynced ON changes(seq) WHERE synced = 0;
CREATE TABLE IF NOT EXISTS import_map (
  source TEXT NOT NULL,
  source_id TEXT NOT NULL,
  entity TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  PRIMARY KEY (source, source_id)
);
)";
  return batch;
}

// drop_changed_read_indexes parses this text, so its form matters: each statement begins with
// exactly "CREATE INDEX IF NOT EXISTS ", has one space after the index name, and holds no
// semicolon except the one that ends it. Taking a statement out does not remove its index from
// existing databases, because only names found here are compared. SQLite uses a partial index only
// for queries whose own condition implies the index's WHERE.
const std::string& read_index_batch() {
  // Covering and partial indexes for the task lists, the sidebar counts and the search, and one
  // on exactly the start-up fix's condition, which holds no row once the fix has run; they name
  // columns that migrations add, so they come after the migrations.
  static const std::string batch = R"(
CREATE INDEX IF NOT EXISTS tasks_assignee ON tasks(assignee) WHERE deleted = 0 AND assignee <> '';
CREATE INDEX IF NOT EXISTS task_contexts_context ON task_contexts(context_id);
CREATE INDEX IF NOT EXISTS task_contexts_task_live ON task_contexts(task_id, deleted, context_id);
CREATE INDEX IF NOT EXISTS steps_task_done ON steps(task_id, deleted, done);
CREATE INDEX IF NOT EXISTS tasks_done ON tasks(status, completed_at, list, project_id) WHERE deleted = 0;
CREATE INDEX IF NOT EXISTS tasks_project_candidates ON tasks(project_id, status, due, later, sort, created_at, list, defer_until, assignee) WHERE deleted = 0;
CREATE INDEX IF NOT EXISTS tasks_open_home ON tasks(status, project_id, area_id, list) WHERE deleted = 0;
CREATE INDEX IF NOT EXISTS tasks_due ON tasks(status, due, list, project_id) WHERE deleted = 0;
CREATE INDEX IF NOT EXISTS tasks_open_rows ON tasks(list, project_id, due, defer_until, my_day, important, later, sort, created_at, id, assignee, recurrence, status, deleted, area_id) WHERE deleted = 0 AND status = 'open';
CREATE INDEX IF NOT EXISTS projects_status ON projects(id, deleted, status, area_id);
CREATE INDEX IF NOT EXISTS tasks_next_first ON tasks(project_id, sort, created_at, id, later, list, defer_until, assignee, status, due, deleted) WHERE deleted = 0 AND status = 'open' AND due IS NULL;
CREATE INDEX IF NOT EXISTS tasks_inbox_misfiled ON tasks(id) WHERE deleted = 0 AND list = 'inbox' AND (project_id IS NOT NULL OR recurrence IS NOT NULL);
)";
  return batch;
}

Status create_schema(Connection& conn) { return conn.execute_batch(schema_creation_batch()); }

namespace {

// The parts are pasted unquoted into an ALTER TABLE statement, so they must be plain SQL names and
// text. SQLite refuses to add a NOT NULL column without a non-NULL default, which is why `later`
// and `urgent` carry one; rows already in the table then read that default.
struct AddColumn {
  std::string_view table;
  std::string_view column;
  std::string_view definition;  // type and constraints
};

// In this order; `icon` of the three tables is one step of three tables.
constexpr std::array<AddColumn, 9> kMigrations = {{
    {"steps", "done_at", "TEXT"},
    {"tasks", "today_sort", "REAL"},
    {"areas", "icon", "TEXT"},
    {"projects", "icon", "TEXT"},
    {"contexts", "icon", "TEXT"},
    {"tasks", "reminder_seen", "TEXT"},
    {"tasks", "later", "INTEGER NOT NULL DEFAULT 1"},
    {"tasks", "assignee", "TEXT"},
    {"tasks", "urgent", "INTEGER NOT NULL DEFAULT 0"},
}};

// Drops each read index whose stored definition differs from the one in read_index_batch (left
// by an earlier build), so that the batch makes it anew. SQLite stores the statement without
// "IF NOT EXISTS".
Status drop_changed_read_indexes(Connection& conn) {
  // The trailing space belongs to the phrase: its 27 characters end right where the index name
  // begins.
  constexpr std::string_view kCreate = "CREATE INDEX IF NOT EXISTS ";
  // The view stays valid because the string behind it is a function-local static.
  const std::string_view batch = read_index_batch();
  // Every stored index definition, read in one statement.
  struct Stored {
    std::string name;
    // NULL for the indexes SQLite makes by itself, such as the one behind meta's TEXT PRIMARY KEY.
    // Reading it as a plain string would fail with a column type error.
    std::optional<std::string> sql;
  };
  // The rows are all copied out before the loop, which changes the very table they come from. The
  // list is not refreshed after a drop.
  const auto stored_indexes =
      BRINDO_TRY(conn.query_rows("SELECT name, sql FROM sqlite_master WHERE type = 'index'", {},
                                 [](const Statement& s) -> Result<Stored> {
                                   return Stored{BRINDO_TRY(s.get<std::string>(0)),
                                                 BRINDO_TRY(s.get<std::optional<std::string>>(1))};
                                 }));
  // One round per statement of the batch. Searching on from pos + 1 is enough, since the phrase
  // cannot overlap itself.
  for (std::size_t pos = batch.find(kCreate); pos != std::string_view::npos;
       pos = batch.find(kCreate, pos + 1)) {
    const std::size_t start = pos + kCreate.size();
    // Without its closing semicolon a statement would run on into the next one, and its text would
    // no longer match the stored definition.
    const std::size_t end = batch.find(';', start);
    const std::string_view rest = batch.substr(start, end - start);
    // For "steps_task_done ON steps(task_id, deleted, done)" this gives "steps_task_done".
    const std::string name(rest.substr(0, rest.find(' ')));
    const auto stored = std::ranges::find(stored_indexes, name, &Stored::name);
    // The comparison is on exact text, so even a changed space or letter case drops the index and
    // has it built again. An index the database lacks is passed over here and created by the
    // batch. The test of `sql` comes first because the comparison dereferences it.
    if (stored != stored_indexes.end() && stored->sql &&
        *stored->sql != "CREATE INDEX " + std::string(rest))
      BRINDO_TRY(conn.execute_batch("DROP INDEX \"" + name + "\";"));
  }
  return {};
}

}  // namespace

// Run create_schema first: for a table that does not exist the lookup finds no columns, and the
// ALTER TABLE that follows fails.
Status migrate_schema(Connection& conn) {
  // "table.column" of every column of the tables the migrations change, read in one statement:
  // no migration adds a column that another one looks for.
  std::string tables;
  // Collects each table once, giving 'steps', 'tasks', 'areas', 'projects', 'contexts' from the
  // nine entries. The search includes the quotes, so a name that is merely part of a longer one is
  // not taken for a repeat.
  for (const auto& m : kMigrations) {
    const std::string quoted = "'" + std::string(m.table) + "'";
    if (tables.find(quoted) == std::string::npos) tables += (tables.empty() ? "" : ", ") + quoted;
  }
  const auto columns = BRINDO_TRY(conn.query_column<std::string>(
      "SELECT m.name || '.' || c.name FROM sqlite_master m, pragma_table_info(m.name) c "
      "WHERE m.type = 'table' AND m.name IN (" +
      tables + ")"));
  // In a new database `steps.done_at` is found and skipped, while `areas.icon` is not and becomes
  // "ALTER TABLE areas ADD COLUMN icon TEXT;". SQLite appends added columns at the end, so `later`
  // stands last or nearly last in an upgraded tasks table but mid-table in a new one; queries
  // should name their columns and not count on position.
  for (const auto& m : kMigrations) {
    const std::string column = std::string(m.table) + "." + std::string(m.column);
    if (std::ranges::find(columns, column) != columns.end()) continue;
    BRINDO_TRY(conn.execute_batch("ALTER TABLE " + std::string(m.table) + " ADD COLUMN " +
                                  std::string(m.column) + " " + std::string(m.definition) + ";"));
  }
  // Must come before the batch, whose IF NOT EXISTS looks at the name alone and would keep an
  // index with the old definition.
  BRINDO_TRY(drop_changed_read_indexes(conn));
  BRINDO_TRY(conn.execute_batch(read_index_batch()));
  return ensure_text_index(conn);
}

}  // namespace brindo
