/*
 * Checks the database layout in the ways a store comes to it: made new, put through creation and
 * migration a second time, and upgraded from an old layout. read_layout() turns the schema of an
 * open connection into plain maps, which are compared with two expected maps, one for the columns
 * and one for the SQL of the indexes. A change to the schema therefore needs a matching change in
 * those maps, in the list of creation order and in the counts. Where the tests call the steps
 * themselves, create_schema() comes before migrate_schema().
 */
#include "core/store/schema.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/store/store.h"
#include "support/result_asserts.h"
#include "support/temp_dir.h"

namespace brindo {
namespace {

using testing::TempDir;

// One column as "name TYPE [NOT NULL] [DEFAULT x] [PK]".
std::string column_text(const Statement& s) {
  // Reads the columns by position, so it depends on the SELECT in read_layout(): name, type,
  // notnull, default, pk. SQLite gives pk as the column's place in the key, 1 or higher, so each
  // column of a composite key gets PK. A column with no constraint or default is just its name and
  // type, as in `due TEXT`.
  std::string out = s.get<std::string>(0).value() + " " + s.get<std::string>(1).value();
  if (s.get<std::int64_t>(2).value() != 0) out += " NOT NULL";
  // SQLite returns the default as SQL text, quotes included, so an empty string shows as '' and
  // differs from having no default, which is null here.
  if (auto d = s.get<std::optional<std::string>>(3).value()) out += " DEFAULT " + *d;
  if (s.get<std::int64_t>(4).value() != 0) out += " PK";
  return out;
}

// Every user table with its columns in table order, and every named index with its SQL; the
// search's text index (its tables are the full-text engine's) is left out.
struct Layout {
  // Keyed by name, so the order in which the tables were made isn't seen here, while each vector
  // keeps the order of its columns.
  std::map<std::string, std::vector<std::string>> tables;
  std::map<std::string, std::string> indexes;
};

Layout read_layout(Connection& conn) {
  Layout out;
  // The sqlite_% pattern leaves out tables that SQLite keeps for itself, such as sqlite_sequence.
  // The trailing * in the GLOB patterns matters because the full-text engine adds helper tables,
  // such as task_text_data and task_text_config.
  auto names = conn.query_column<std::string>(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' AND name "
      "NOT GLOB 'task_text*' AND name NOT GLOB 'step_text*'");
  EXPECT_TRUE(names) << names.error().full();
  for (const auto& name : *names) {
    out.tables[name] = conn.query_rows(
                               "SELECT name, type, \"notnull\", dflt_value, pk "
                               "FROM pragma_table_info(?1) ORDER BY cid",
                               {name}, column_text)
                           .value();
  }
  // Indexes that SQLite makes for primary keys have no SQL of their own, and the NOT NULL test
  // drops them.
  auto indexes = conn.query_rows(
      "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL", {},
      [](const Statement& s) {
        return std::pair(s.get<std::string>(0).value(), s.get<std::string>(1).value());
      });
  for (auto& [name, sql] : indexes.value()) out.indexes[name] = sql;
  return out;
}

// Columns stand in the order a new database has them. Where a table has `deleted INTEGER NOT NULL
// DEFAULT 1`, its other NOT NULL columns have defaults too, so a row can be inserted with its id
// alone and starts out deleted. Where several columns carry PK, they form the key together:
// held_changes has one row for each hlc, entity, entity_id and field.
const std::map<std::string, std::vector<std::string>> kExpectedTables = {
    {"meta", {"key TEXT PK", "value TEXT NOT NULL"}},
    {"areas",
     {"id TEXT PK", "title TEXT NOT NULL DEFAULT ''", "sort REAL NOT NULL DEFAULT 0",
      "created_at TEXT NOT NULL DEFAULT ''", "deleted INTEGER NOT NULL DEFAULT 1", "icon TEXT"}},
    {"projects",
     {"id TEXT PK", "title TEXT NOT NULL DEFAULT ''", "notes TEXT NOT NULL DEFAULT ''",
      "area_id TEXT", "status TEXT NOT NULL DEFAULT 'active'", "due TEXT",
      "sort REAL NOT NULL DEFAULT 0", "completed_at TEXT", "created_at TEXT NOT NULL DEFAULT ''",
      "deleted INTEGER NOT NULL DEFAULT 1", "icon TEXT"}},
    {"tasks",
     {"id TEXT PK",
      "title TEXT NOT NULL DEFAULT ''",
      "notes TEXT NOT NULL DEFAULT ''",
      "list TEXT NOT NULL DEFAULT 'inbox'",
      "project_id TEXT",
      "area_id TEXT",
      "waiting_for TEXT",
      "due TEXT",
      "defer_until TEXT",
      "reminder_at TEXT",
      "reminder_seen TEXT",
      "later INTEGER NOT NULL DEFAULT 1",
      "important INTEGER NOT NULL DEFAULT 0",
      "urgent INTEGER NOT NULL DEFAULT 0",
      "assignee TEXT",
      "my_day TEXT",
      "recurrence TEXT",
      "status TEXT NOT NULL DEFAULT 'open'",
      "completed_at TEXT",
      "sort REAL NOT NULL DEFAULT 0",
      "created_at TEXT NOT NULL DEFAULT ''",
      "deleted INTEGER NOT NULL DEFAULT 1",
      "today_sort REAL"}},
    {"steps",
     {"id TEXT PK", "task_id TEXT NOT NULL DEFAULT ''", "title TEXT NOT NULL DEFAULT ''",
      "done INTEGER NOT NULL DEFAULT 0", "done_at TEXT", "sort REAL NOT NULL DEFAULT 0",
      "created_at TEXT NOT NULL DEFAULT ''", "deleted INTEGER NOT NULL DEFAULT 1"}},
    {"attachments",
     {"id TEXT PK", "task_id TEXT NOT NULL DEFAULT ''", "name TEXT NOT NULL DEFAULT ''",
      "path TEXT NOT NULL DEFAULT ''", "size INTEGER NOT NULL DEFAULT 0",
      "created_at TEXT NOT NULL DEFAULT ''", "deleted INTEGER NOT NULL DEFAULT 1"}},
    {"shares",
     {"id TEXT PK", "project_id TEXT NOT NULL DEFAULT ''", "space_key TEXT NOT NULL DEFAULT ''",
      "url TEXT NOT NULL DEFAULT ''", "owner INTEGER NOT NULL DEFAULT 0",
      "state TEXT NOT NULL DEFAULT 'on'", "created_at TEXT NOT NULL DEFAULT ''",
      "deleted INTEGER NOT NULL DEFAULT 1"}},
    {"members",
     {"id TEXT PK", "project_id TEXT NOT NULL DEFAULT ''", "person TEXT NOT NULL DEFAULT ''",
      "name TEXT NOT NULL DEFAULT ''", "created_at TEXT NOT NULL DEFAULT ''",
      "deleted INTEGER NOT NULL DEFAULT 1"}},
    {"space_rows",
     {"space TEXT NOT NULL PK", "entity TEXT NOT NULL PK", "entity_id TEXT NOT NULL PK"}},
    {"row_places",
     {"entity TEXT NOT NULL PK", "entity_id TEXT NOT NULL PK", "placed TEXT NOT NULL DEFAULT ''",
      "left TEXT", "kept_deleted INTEGER"}},
    {"row_departures",
     {"entity TEXT NOT NULL PK", "entity_id TEXT NOT NULL PK", "space TEXT NOT NULL PK",
      "left TEXT NOT NULL"}},
    {"held_files",
     {"space TEXT NOT NULL PK", "file TEXT NOT NULL PK", "path TEXT NOT NULL", "data TEXT NOT NULL",
      "seq INTEGER NOT NULL"}},
    {"held_changes",
     {"hlc TEXT NOT NULL PK", "device TEXT NOT NULL", "entity TEXT NOT NULL PK",
      "entity_id TEXT NOT NULL PK", "field TEXT NOT NULL PK", "value TEXT NOT NULL",
      "from_space INTEGER NOT NULL DEFAULT 0"}},
    {"settings",
     {"id TEXT PK", "value TEXT", "created_at TEXT NOT NULL DEFAULT ''",
      "deleted INTEGER NOT NULL DEFAULT 1"}},
    {"contexts",
     {"id TEXT PK", "name TEXT NOT NULL DEFAULT ''", "sort REAL NOT NULL DEFAULT 0",
      "created_at TEXT NOT NULL DEFAULT ''", "deleted INTEGER NOT NULL DEFAULT 1", "icon TEXT"}},
    {"task_contexts",
     {"id TEXT PK", "task_id TEXT NOT NULL DEFAULT ''", "context_id TEXT NOT NULL DEFAULT ''",
      "created_at TEXT NOT NULL DEFAULT ''", "deleted INTEGER NOT NULL DEFAULT 1"}},
    {"completions",
     {"id TEXT PK", "task_id TEXT NOT NULL DEFAULT ''", "completed_at TEXT", "due TEXT",
      "created_at TEXT NOT NULL DEFAULT ''", "deleted INTEGER NOT NULL DEFAULT 1"}},
    {"txns",
     {"id TEXT PK", "seq INTEGER NOT NULL", "label TEXT NOT NULL", "kind TEXT NOT NULL",
      "reverts TEXT", "undone INTEGER NOT NULL DEFAULT 0", "device TEXT NOT NULL",
      "hlc TEXT NOT NULL"}},
    {"changes",
     {"seq INTEGER PK", "txn TEXT NOT NULL", "hlc TEXT NOT NULL", "device TEXT NOT NULL",
      "entity TEXT NOT NULL", "entity_id TEXT NOT NULL", "field TEXT NOT NULL", "old TEXT NOT NULL",
      "new TEXT NOT NULL", "synced INTEGER NOT NULL DEFAULT 0"}},
    {"import_map",
     {"source TEXT NOT NULL PK", "source_id TEXT NOT NULL PK", "entity TEXT NOT NULL",
      "entity_id TEXT NOT NULL"}},
};

// The text must match sqlite_master to the letter, spaces included. SQLite stores it without IF
// NOT EXISTS, so those words aren't here even though the creation batch has them. A WHERE clause
// makes an index partial: tasks_list has entries for rows with deleted = 0, and SQLite can use it
// only for a query whose own conditions imply that.
const std::map<std::string, std::string> kExpectedIndexes = {
    {"tasks_list", "CREATE INDEX tasks_list ON tasks(status, list) WHERE deleted = 0"},
    {"tasks_project", "CREATE INDEX tasks_project ON tasks(project_id) WHERE deleted = 0"},
    {"steps_task", "CREATE INDEX steps_task ON steps(task_id)"},
    {"attachments_task", "CREATE INDEX attachments_task ON attachments(task_id)"},
    {"task_contexts_task", "CREATE INDEX task_contexts_task ON task_contexts(task_id)"},
    {"completions_task", "CREATE INDEX completions_task ON completions(task_id)"},
    {"txns_seq", "CREATE INDEX txns_seq ON txns(seq)"},
    {"changes_txn", "CREATE INDEX changes_txn ON changes(txn)"},
    {"changes_field", "CREATE INDEX changes_field ON changes(entity, entity_id, field)"},
    {"changes_unsynced", "CREATE INDEX changes_unsynced ON changes(seq) WHERE synced = 0"},
    // Read indexes of the task lists, after the ten above.
    {"tasks_assignee",
     "CREATE INDEX tasks_assignee ON tasks(assignee) WHERE deleted = 0 AND assignee <> ''"},
    {"task_contexts_context", "CREATE INDEX task_contexts_context ON task_contexts(context_id)"},
    {"task_contexts_task_live",
     "CREATE INDEX task_contexts_task_live ON task_contexts(task_id, deleted, context_id)"},
    {"steps_task_done", "CREATE INDEX steps_task_done ON steps(task_id, deleted, done)"},
    {"tasks_done",
     "CREATE INDEX tasks_done ON tasks(status, completed_at, list, project_id) WHERE deleted = 0"},
    {"tasks_project_candidates",
     "CREATE INDEX tasks_project_candidates ON tasks(project_id, status, due, later, sort, "
     "created_at, list, defer_until, assignee) WHERE deleted = 0"},
    {"tasks_open_home",
     "CREATE INDEX tasks_open_home ON tasks(status, project_id, area_id, list) WHERE deleted = 0"},
    {"tasks_due",
     "CREATE INDEX tasks_due ON tasks(status, due, list, project_id) WHERE deleted = 0"},
    {"tasks_open_rows",
     "CREATE INDEX tasks_open_rows ON tasks(list, project_id, due, defer_until, my_day, important, "
     "later, sort, created_at, id, assignee, recurrence, status, deleted, area_id) WHERE deleted "
     "= 0 AND status = 'open'"},
    {"projects_status", "CREATE INDEX projects_status ON projects(id, deleted, status, area_id)"},
    {"tasks_next_first",
     "CREATE INDEX tasks_next_first ON tasks(project_id, sort, created_at, id, later, list, "
     "defer_until, assignee, status, due, deleted) WHERE deleted = 0 AND status = 'open' AND due "
     "IS NULL"},
    {"tasks_inbox_misfiled",
     "CREATE INDEX tasks_inbox_misfiled ON tasks(id) WHERE deleted = 0 AND list = 'inbox' AND "
     "(project_id IS NOT NULL OR recurrence IS NOT NULL)"},
};

// Opens the database without open_store(), so that a test can run creation and migration itself,
// or lay down an older layout first.
Connection open_raw(const std::string& path) {
  return Connection::open(path, kStoreOpenFlags).value();
}

// Takes open_store() through a path where there is no database yet. The last check lists the
// objects by rowid, that is, as they were made: sqlite_sequence follows `changes`, the table whose
// creation brings it in, the twelve read indexes come after import_map, and the text index and its
// triggers come last.
TEST(SchemaTest, NewDatabaseHasTheWholeLayout) {
  TempDir dir;
  auto store = ASSERT_VALUE(open_store((dir / "brindo.db").string()));
  const Layout layout = read_layout(store.conn);
  // The counts catch a table too many, which the loop below would miss, as it goes through the
  // expected tables alone. sqlite_sequence and the search's tables are not among the 20.
  EXPECT_EQ(layout.tables.size(), 20u);
  EXPECT_EQ(layout.indexes.size(), 22u);
  for (const auto& [table, columns] : kExpectedTables) {
    // Ends the test if the table is missing, because at() on the next line would throw for an
    // unknown name.
    ASSERT_TRUE(layout.tables.contains(table)) << table;
    EXPECT_EQ(layout.tables.at(table), columns) << table;
  }
  // The 22 are the ten indexes of the creation batch and the twelve read indexes. Comparing whole
  // maps also catches an index under an unexpected name.
  EXPECT_EQ(layout.indexes, kExpectedIndexes);
  // Created in the batch's order.
  EXPECT_EQ(store.conn
                .query_column<std::string>(
                    "SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_autoindex%' "
                    "ORDER BY rowid")
                .value(),
            (std::vector<std::string>{"meta",
                                      "areas",
                                      "projects",
                                      "tasks",
                                      "tasks_list",
                                      "tasks_project",
                                      "steps",
                                      "steps_task",
                                      "attachments",
                                      "attachments_task",
                                      "shares",
                                      "members",
                                      "space_rows",
                                      "row_places",
                                      "row_departures",
                                      "held_files",
                                      "held_changes",
                                      "settings",
                                      "contexts",
                                      "task_contexts",
                                      "task_contexts_task",
                                      "completions",
                                      "completions_task",
                                      "txns",
                                      "txns_seq",
                                      "changes",
                                      "sqlite_sequence",
                                      "changes_txn",
                                      "changes_field",
                                      "changes_unsynced",
                                      "import_map",
                                      "tasks_assignee",
                                      "task_contexts_context",
                                      "task_contexts_task_live",
                                      "steps_task_done",
                                      "tasks_done",
                                      "tasks_project_candidates",
                                      "tasks_open_home",
                                      "tasks_due",
                                      "tasks_open_rows",
                                      "projects_status",
                                      "tasks_next_first",
                                      "tasks_inbox_misfiled",
                                      "task_text",
                                      "task_text_data",
                                      "task_text_idx",
                                      "task_text_docsize",
                                      "task_text_config",
                                      "task_text_insert",
                                      "task_text_update",
                                      "task_text_delete",
                                      "step_text",
                                      "step_text_data",
                                      "step_text_idx",
                                      "step_text_docsize",
                                      "step_text_config",
                                      "step_text_insert",
                                      "step_text_update",
                                      "step_text_delete"}));
}

// Scans the batch as text. Creation can run on a database that already has these objects, and
// without IF NOT EXISTS such a statement would end in an error.
TEST(SchemaTest, CreationBatchOnlyCreatesWhatIsMissing) {
  std::size_t statements = 0;
  std::size_t pos = 0;
  const std::string& batch = schema_creation_batch();
  while ((pos = batch.find("CREATE ", pos)) != std::string::npos) {
    // Both prefixes are 27 characters long, because TABLE and INDEX have the same length, so one
    // length serves both comparisons. On a mismatch the first 40 characters of the statement are
    // shown.
    EXPECT_TRUE(batch.compare(pos, 27, "CREATE TABLE IF NOT EXISTS ") == 0 ||
                batch.compare(pos, 27, "CREATE INDEX IF NOT EXISTS ") == 0)
        << batch.substr(pos, 40);
    ++statements;
    // Steps past the match just handled; from the same position find() would return it again
    // without end.
    ++pos;
  }
  // These are 20 tables and 10 indexes. The read indexes are not in this batch; the test of an
  // earlier definition below shows migrate_schema() making one of them.
  EXPECT_EQ(statements, 30u);
}

// The second round meets a database that already has everything, and it has to succeed and leave
// each definition as it was. Sorting by name keeps the comparison to types, names and SQL, so an
// index dropped and made again with the same text would pass, even with a new rowid.
TEST(SchemaTest, RunningBatchAndMigrationsAgainChangesNothing) {
  TempDir dir;
  auto conn = open_raw((dir / "x.db").string());
  ASSERT_OK(create_schema(conn));
  ASSERT_OK(migrate_schema(conn));
  const auto master = conn.query_column<std::string>(
      "SELECT type || ' ' || name || ' ' || IFNULL(sql, '') FROM sqlite_master ORDER BY name");
  ASSERT_OK(create_schema(conn));
  ASSERT_OK(migrate_schema(conn));
  EXPECT_EQ(conn.query_column<std::string>(
                    "SELECT type || ' ' || name || ' ' || IFNULL(sql, '') FROM sqlite_master "
                    "ORDER BY name")
                .value(),
            master.value());
}

// Puts a shorter index under the name tasks_open_rows, with two columns and a wider WHERE. IF NOT
// EXISTS goes by the name alone and would keep it, so the migration has to look at the definition
// as well. Comparing the whole map shows that the other 21 indexes still stand as expected.
TEST(SchemaTest, ReadIndexOfAnEarlierDefinitionIsMadeAnew) {
  TempDir dir;
  auto conn = open_raw((dir / "x.db").string());
  ASSERT_OK(create_schema(conn));
  ASSERT_OK(migrate_schema(conn));
  ASSERT_TRUE(conn.execute_batch(
      "DROP INDEX tasks_open_rows;"
      "CREATE INDEX tasks_open_rows ON tasks(list, project_id) WHERE deleted = 0;"));
  ASSERT_OK(migrate_schema(conn));
  EXPECT_EQ(read_layout(conn).indexes, kExpectedIndexes);
}

// The layout as an old version left it: no done_at, today_sort, icon, reminder_seen, later,
// assignee or urgent.
constexpr const char* kOldLayout = R"(
CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE areas (id TEXT PRIMARY KEY, title TEXT NOT NULL DEFAULT '',
  sort REAL NOT NULL DEFAULT 0, created_at TEXT NOT NULL DEFAULT '',
  deleted INTEGER NOT NULL DEFAULT 1);
CREATE TABLE projects (id TEXT PRIMARY KEY, title TEXT NOT NULL DEFAULT '',
  notes TEXT NOT NULL DEFAULT '', area_id TEXT, status TEXT NOT NULL DEFAULT 'active', due TEXT,
  sort REAL NOT NULL DEFAULT 0, completed_at TEXT, created_at TEXT NOT NULL DEFAULT '',
  deleted INTEGER NOT NULL DEFAULT 1);
CREATE TABLE tasks (id TEXT PRIMARY KEY, title TEXT NOT NULL DEFAULT '',
  notes TEXT NOT NULL DEFAULT '', list TEXT NOT NULL DEFAULT 'inbox', project_id TEXT,
  area_id TEXT, waiting_for TEXT, due TEXT, defer_until TEXT, reminder_at TEXT,
  important INTEGER NOT NULL DEFAULT 0, my_day TEXT, recurrence TEXT,
  status TEXT NOT NULL DEFAULT 'open', completed_at TEXT, sort REAL NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT '', deleted INTEGER NOT NULL DEFAULT 1);
CREATE TABLE steps (id TEXT PRIMARY KEY, task_id TEXT NOT NULL DEFAULT '',
  title TEXT NOT NULL DEFAULT '', done INTEGER NOT NULL DEFAULT 0, sort REAL NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT '', deleted INTEGER NOT NULL DEFAULT 1);
CREATE TABLE contexts (id TEXT PRIMARY KEY, name TEXT NOT NULL DEFAULT '',
  sort REAL NOT NULL DEFAULT 0, created_at TEXT NOT NULL DEFAULT '',
  deleted INTEGER NOT NULL DEFAULT 1);
INSERT INTO tasks (id, title, deleted) VALUES ('t1', 'Old task', 0), ('t2', 'Another', 1);
INSERT INTO meta VALUES ('device_id', 'abcd1234'), ('schema_version', '8'),
  ('sync_after', '5521');
)";

// Columns compared by name: migrated columns stand at the ends of their tables.
std::map<std::string, std::set<std::string>> column_sets(
    const std::map<std::string, std::vector<std::string>>& tables) {
  // A set drops the order but still holds the full text of each column, so a migrated column has
  // to agree with a new one in type, NOT NULL and default.
  std::map<std::string, std::set<std::string>> out;
  for (const auto& [table, columns] : tables) out[table] = {columns.begin(), columns.end()};
  return out;
}

// Takes a version 8 database through open_store(). Tables it lacks, such as attachments and
// changes, have to be created, and columns it lacks added to tables that already hold rows; those
// rows get the new columns' defaults, later 1 and urgent 0. The last query finds `Old task` by
// OLD, so the search disregards case, while t2, titled `Another`, doesn't match.
TEST(SchemaTest, OldDatabaseOpensToTheSameLayout) {
  TempDir dir;
  const std::string path = (dir / "old.db").string();
  {
    // Lives in a block of its own, so that this connection is closed before open_store() opens the
    // same path.
    auto conn = open_raw(path);
    ASSERT_TRUE(conn.execute_batch(kOldLayout));
  }
  auto store = ASSERT_VALUE(open_store(path));
  const Layout layout = read_layout(store.conn);
  EXPECT_EQ(column_sets(layout.tables), column_sets(kExpectedTables));
  EXPECT_EQ(layout.indexes, kExpectedIndexes);
  // An added column goes to the end of its table. icon is the one column these three tables
  // lacked, and it is last in a new database too, so here the position can be checked as well.
  for (const char* table : {"areas", "projects", "contexts"})
    EXPECT_EQ(layout.tables.at(table).back(), "icon TEXT") << table;

  // The id must be the one already in `meta`, not one drawn anew, since logged changes name their
  // device by it.
  EXPECT_EQ(store.device_id, "abcd1234");
  EXPECT_EQ(meta_get(store, "schema_version").value(), "9");
  // The stored 5521 is put back to 0 and not carried over, and it must not turn up under
  // sync_prev_after either. Of the three old entries in `meta`, device_id alone keeps its value.
  EXPECT_EQ(meta_get(store, "sync_after").value(), "0");
  EXPECT_EQ(meta_get(store, "sync_prev_after").value(), std::nullopt);
  // Existing tasks are later and not urgent.
  EXPECT_EQ(store.conn
                .query_column<std::string>(
                    "SELECT id || ' ' || later || ' ' || urgent FROM tasks ORDER BY id")
                .value(),
            (std::vector<std::string>{"t1 1 0", "t2 1 0"}));
  // The search's text index is made and holds the tasks that were there.
  EXPECT_EQ(store.conn
                .query_column<std::string>("SELECT t.id FROM task_text JOIN tasks t ON t.rowid = "
                                           "task_text.rowid WHERE task_text MATCH 'OLD'")
                .value(),
            (std::vector<std::string>{"t1"}));
}

// Pins what a row looks like when nothing but its id is known: deleted, with an empty created_at,
// in the inbox, open and later, neither important nor urgent. A remote change for a missing task
// counts on these defaults, because fields for which no record arrives keep them.
TEST(SchemaTest, RowBornWithIdAloneIsDeletedWithDefaults) {
  TempDir dir;
  auto store = open_store((dir / "brindo.db").string());
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->conn.execute("INSERT INTO tasks (id) VALUES ('t')"));
  // sort reads 0.0 and not 0 because its column is REAL. A NULL in one column would make the whole
  // text NULL, so the result also shows that each of the eight has a value.
  EXPECT_EQ(store->conn
                .query_value<std::string>(
                    "SELECT deleted || '|' || created_at || '|' || list || '|' || status || '|' "
                    "|| later || '|' || important || '|' || urgent || '|' || sort FROM tasks")
                .value(),
            "1||inbox|open|1|0|0|0.0");
}

}  // namespace
}  // namespace brindo
