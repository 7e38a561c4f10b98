/*
 * Applies batches of remote changes to a store and checks rows, log and clock. A record wins when
 * its clock is newer than that of the field's present value; winners go into the row and the
 * change log under one txn, unknown kinds and fields go to held_changes, and nulls that a field
 * can't hold are handed back as refused. A batch is one transaction, so a failed write undoes it
 * whole. Large batches are compared with the same records applied in smaller batches to a second
 * store, since rows, log and indexes must end the same either way.
 */
#include "core/store/remote.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include "core/store/value.h"
#include "history_fixture.h"
#include "support/result_asserts.h"

namespace brindo {
namespace {

using Rows = std::vector<std::string>;

class RemoteTest : public testing::HistoryFixture {
 protected:
  // Each row becomes one text, so a whole table compares with a plain list. In SQLite a NULL
  // joined with || makes the whole text NULL, hence the IFNULL on `reverts`.
  Rows txns() {
    return column(
        "SELECT kind || '|' || label || '|' || device || '|' || hlc || '|' || "
        "IFNULL(reverts, 'NULL') || '|' || undone FROM txns ORDER BY seq");
  }
  // Change rows as "entity id field old new synced".
  Rows changes() {
    return column(
        "SELECT entity || ' ' || entity_id || ' ' || field || ' ' || old || ' ' || new || ' ' "
        "|| synced FROM changes ORDER BY seq");
  }
  Rows held() {
    return column(
        "SELECT entity || ' ' || entity_id || ' ' || field || ' ' || value || ' ' || "
        "from_space || ' ' || device || ' ' || hlc FROM held_changes ORDER BY hlc");
  }
};

// The parameter is passed on as from_space: false for a batch from the account, true for one from
// a space.
class BatchTest : public RemoteTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BatchTest, UnknownKindsAndFieldsAreHeldAndTheRestApplied) {
  const bool from_space = GetParam();
  const std::string flag = from_space ? "1" : "0";
  // What arrives from a space is logged with synced 0, what arrives from the account with synced
  // 1; the held rows carry from_space itself.
  const std::string synced = from_space ? "0" : "1";
  // Two records with a known kind and field, then one of the unknown kind `gizmo` and one for the
  // unknown field `colour`.
  const std::vector<RemoteChange> batch = {
      from_other("t1", "title", "Milk", 1000),
      from_other("t1", "deleted", 0, 2000),
      from_other("t1", "title", "x", 3000, "gizmo"),
      from_other("t1", "colour", "red", 4000),
  };

  EXPECT_EQ(apply(batch, from_space), 2u);
  EXPECT_EQ(task_field("t1", "title"), "Milk");
  EXPECT_EQ(task_field("t1", "deleted"), 0);
  // No row t1 exists before the batch, so it is born with the column defaults; that is why the
  // second change goes from deleted 1 to 0.
  EXPECT_EQ(changes(),
            (Rows{"task t1 title \"\" \"Milk\" " + synced, "task t1 deleted 1 0 " + synced}));
  EXPECT_EQ(column("SELECT device || ' ' || hlc FROM changes ORDER BY seq"),
            (Rows{"0ther0de " + batch[0].h, "0ther0de " + batch[1].h}));
  // The txn takes the clock of batch[3], the latest record, although that one is held, while the
  // store's clock below stops at batch[1], 2000 ms ahead.
  EXPECT_EQ(txns(), Rows{std::string(from_space ? "space" : "remote") +
                         "|Synced 2 changes|remote|" + batch[3].h + "|NULL|0"});
  EXPECT_EQ(held(), (Rows{"gizmo t1 title \"x\" " + flag + " 0ther0de " + batch[2].h,
                          "task t1 colour \"red\" " + flag + " 0ther0de " + batch[3].h}));
  // Held records leave the clock alone.
  const Hlc expected{store_.clock().now_ms() + 2000, 0};
  EXPECT_EQ(db().clock, expected);
  EXPECT_EQ(meta_get(db(), "hlc").value(), clock_meta_text(expected));

  // The same batch again finds every field up to date and every held record already held.
  EXPECT_EQ(apply(batch, from_space), 0u);
  EXPECT_EQ(txns().size(), 1u);
  EXPECT_EQ(changes().size(), 2u);
  EXPECT_EQ(held().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(AccountAndSpace, BatchTest, ::testing::Bool());

TEST_F(RemoteTest, EmptyBatchOnlyWritesTheClock) {
  EXPECT_EQ(apply({}), 0u);
  // With nothing applied there is no txn row, yet the clock is saved: here its zero value, 13
  // digits of milliseconds and 5 of the counter.
  EXPECT_EQ(txns(), Rows{});
  EXPECT_EQ(meta_get(db(), "hlc").value(), "0000000000000-00000");
}

TEST_F(RemoteTest, OlderOrEqualClocksLoseButStillMoveTheClock) {
  const auto id = make_task("Mine");
  const auto own = column("SELECT hlc FROM changes WHERE field = 'title'").at(0);
  // The first record repeats the clock of the store's own title change, as an echo of it would;
  // equal clocks lose just as older ones do.
  const std::vector<RemoteChange> batch = {
      {own, db().device_id, "task", id, "title", "Echo"},
      from_other(id, "title", "Older", -1000),
  };
  EXPECT_EQ(apply(batch), 0u);
  EXPECT_EQ(task_field(id, "title"), "Mine");
  // The one txn is make_task's own; a batch in which nothing wins adds none.
  EXPECT_EQ(txns().size(), 1u);

  const auto newer = from_other(id, "title", "Newer", 5000);
  EXPECT_EQ(apply({newer}), 1u);
  // A clock set back (as after a crash before `meta` was written) catches up from a record
  // that loses.
  db().clock = Hlc{};
  EXPECT_EQ(apply({newer}), 0u);
  EXPECT_EQ(db().clock, parse_clock(newer.h));
  EXPECT_EQ(meta_get(db(), "hlc").value(), clock_meta_text(parse_clock(newer.h)));
}

TEST_F(RemoteTest, ValuesAreWrittenAndLoggedInNormalForm) {
  const auto id = make_task("T");
  // Marks where make_task's own log rows end, so that just the batch's rows are compared below.
  const auto before = changes().size();
  EXPECT_EQ(apply({
                from_other(id, "sort", 4.0, 1000),
                from_other(id, "sort", 4, 2000),
                from_other(id, "important", true, 3000),
                from_other(id, "recurrence", Json::parse(R"({"kind":"daily"})"), 4000),
                from_other(id, "title", "T", 5000),
            }),
            5u);
  const auto rows = changes();
  // Each of the five clocks is newer, so five rows are logged, even where the value stays the
  // same. The float 4.0 is logged as 4, but the REAL column gives it back as 4.0 for the next
  // record's old value. true becomes 1, and the object becomes a string holding its JSON text.
  EXPECT_EQ(Rows(rows.begin() + static_cast<std::ptrdiff_t>(before), rows.end()),
            (Rows{
                "task " + id + " sort 0.0 4 1",
                "task " + id + " sort 4.0 4 1",
                "task " + id + " important 0 1 1",
                "task " + id + " recurrence null \"{\\\"kind\\\":\\\"daily\\\"}\" 1",
                "task " + id + " title \"T\" \"T\" 1",
            }));
  // The first 24 characters are `remote|Synced 5 changes|`; the device and the clock of the txn
  // follow.
  EXPECT_EQ(txns().back().substr(0, 24), "remote|Synced 5 changes|");
}

TEST_F(RemoteTest, OneRowsRecordsWinLoseAndAreRefusedFieldByField) {
  const auto id = make_task("Mine");
  const auto before = changes().size();
  const std::vector<RemoteChange> batch = {
      from_other(id, "title", "Older", -1000),  // the local title is newer
      from_other(id, "notes", "N", 1000),
      from_other(id, "due", nullptr, 1100),     // may be null: applied, though unchanged
      from_other(id, "status", nullptr, 1200),  // may not be null: refused
      from_other(id, "title", "New", 1300),     // the title again, after the notes
      from_other(id, "notes", "M", 900),        // older than the notes just applied
      from_other(id, "urgent", true, 1400),
  };
  std::vector<RemoteChange> refused;
  // Of the seven records, notes N, the null due, title New and urgent win. The title at -1000 and
  // the notes at 900 lose to newer clocks, and the null status is refused. Losing is not being
  // refused, so the list gets that one record.
  auto n = ASSERT_VALUE(apply_remote_changes(db(), batch, false, &refused));
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(refused, std::vector<RemoteChange>{batch[3]});
  const auto rows = changes();
  // The log keeps the batch's order across fields. The notes at 900 lose to the notes at 1000 from
  // the same batch, so a record must be weighed against what was applied before it, not just
  // against the row as it stood at the start.
  EXPECT_EQ(Rows(rows.begin() + static_cast<std::ptrdiff_t>(before), rows.end()),
            (Rows{
                "task " + id + " notes \"\" \"N\" 1",
                "task " + id + " due null null 1",
                "task " + id + " title \"Mine\" \"New\" 1",
                "task " + id + " urgent 0 1 1",
            }));
  EXPECT_EQ(column("SELECT title || '|' || notes || '|' || status || '|' || urgent FROM tasks"),
            Rows{"New|N|open|1"});
}

TEST_F(RemoteTest, RecordForAMissingRowCreatesItHidden) {
  // One field is enough to create the row. The rest are column defaults, so it stays deleted until
  // a `deleted` record says otherwise, with an empty created_at and the list `inbox`.
  EXPECT_EQ(apply({from_other("new", "title", "Hi")}), 1u);
  EXPECT_EQ(column("SELECT title || '|' || deleted || '|' || created_at || '|' || list "
                   "FROM tasks WHERE id = 'new'"),
            Rows{"Hi|1||inbox"});
  EXPECT_EQ(apply({from_other("one", "title", "x", 2000)}), 1u);
  EXPECT_EQ(txns().back().substr(0, 24), "remote|Synced 1 changes|");
}

TEST_F(RemoteTest, TwoRecordsOfOneFieldInABatchEndWithTheNewer) {
  const auto older = from_other("t1", "title", "older", 1000);
  const auto newer = from_other("t1", "title", "newer", 2000);
  struct Case {
    std::vector<RemoteChange> batch;
    std::uint64_t applied;
  };
  // Older first, both win in turn and count as 2; newer first, the older one loses and the count
  // is 1. The title ends as `newer` both times, so the order of arrival doesn't decide the value.
  const Case cases[] = {{{older, newer}, 2}, {{newer, older}, 1}};
  for (const auto& c : cases) {
    // Each case needs a fresh store, since the clocks left by the first case would make the
    // records of the second lose.
    testing::TempStore fresh;
    auto n = ASSERT_VALUE(apply_remote_changes(*fresh, c.batch, false));
    EXPECT_EQ(n, c.applied);
    EXPECT_EQ(get_field(*fresh, EntityKind::Task, "t1", "title").value(), "newer");
  }
}

TEST_F(RemoteTest, AFailingRecordRollsBackTheWholeBatch) {
  // A write the database itself refuses (a disk error, say) stands for every store failure.
  // A new row may be written whole or born and then updated: both are refused.
  ASSERT_TRUE(db().conn.execute_batch(
      "CREATE TEMP TRIGGER refuse BEFORE UPDATE OF title ON tasks WHEN NEW.title = 'B' "
      "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END;"
      "CREATE TEMP TRIGGER refuse_new BEFORE INSERT ON tasks WHEN NEW.title = 'B' "
      "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
  // An ordinary write and a record to be held come before the refused title B, so there is
  // something to undo; t3 after it must not appear either.
  const auto batch = std::vector<RemoteChange>{
      from_other("t1", "title", "A", 1000),
      from_other("t1", "colour", "red", 1500),
      from_other("t2", "title", "B", 2000),
      from_other("t3", "title", "C", 3000),
  };
  auto r = apply_remote_changes(db(), batch, false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().full(), "disk I/O error");
  EXPECT_FALSE(db().conn.in_transaction());
  EXPECT_EQ(count("SELECT COUNT(*) FROM tasks"), 0);
  EXPECT_EQ(changes(), Rows{});
  EXPECT_EQ(held(), Rows{});
  EXPECT_EQ(txns(), Rows{});
  // No clock is saved for a failed batch, so the one in memory is ahead of the database
  // afterwards.
  EXPECT_EQ(meta_get(db(), "hlc").value(), std::nullopt);
  // The clock keeps what it merged before the failing record's write.
  EXPECT_EQ(db().clock, parse_clock(batch[2].h));
}

TEST_F(RemoteTest, NullForAFieldThatCannotBeEmptyIsPassedOverAndTheRestApplied) {
  const auto batch = std::vector<RemoteChange>{
      from_other("t1", "title", "A", 1000),
      from_other("t2", "title", nullptr, 2000),
      from_other("t2", "due", nullptr, 2500),  // may be null: applied
      from_other("t3", "title", "C", 3000),
  };
  std::vector<RemoteChange> refused;
  auto r = ASSERT_VALUE(apply_remote_changes(db(), batch, false, &refused));
  // The null title is skipped without failing the batch, unlike the write error in the test above.
  // The due at 2500 still creates row t2, whose title stays at its default, the empty text.
  EXPECT_EQ(r, 3u);
  EXPECT_EQ(refused, std::vector<RemoteChange>{batch[1]});
  EXPECT_EQ(get_field(db(), EntityKind::Task, "t1", "title").value(), "A");
  EXPECT_EQ(get_field(db(), EntityKind::Task, "t2", "title").value(), "");
  EXPECT_EQ(get_field(db(), EntityKind::Task, "t3", "title").value(), "C");
  // These are the titles of t1 and t3; the refused one leaves no row in the log.
  EXPECT_EQ(count("SELECT COUNT(*) FROM changes WHERE field = 'title'"), 2);
  // Without a list to report to, the record is passed over all the same.
  EXPECT_TRUE(apply_remote_changes(
      db(), std::vector<RemoteChange>{from_other("t4", "notes", nullptr, 4000)}, false));
}

// A batch of many task and step rows writes them with the search's text index paused; the index
// must come out as the triggers would have left it, row by row.
class ManyRowsTest : public RemoteTest {
 protected:
  // Rows both stores hold before: two tasks and a step, indexed by their triggers.
  std::vector<RemoteChange> before() {
    return {from_other("t-kept", "title", "kept apple", 100),
            from_other("t-renamed", "title", "old pear", 100),
            from_other("t-renamed", "notes", "stone fruit", 100),
            from_other("s-old", "title", "old step", 100, "step"),
            from_other("s-old", "task_id", "t-kept", 100, "step")};
  }
  // Rewrites a task and the step, loses once on the kept task, and brings 40 new tasks and steps.
  std::vector<RemoteChange> batch() {
    std::vector<RemoteChange> out = {from_other("t-renamed", "title", "new plum", 1000),
                                     from_other("s-old", "title", "new step", 1000, "step"),
                                     from_other("t-kept", "title", "lost apple", 50)};
    for (int n = 0; n < 40; ++n) {
      const std::string id = "t" + std::to_string(n);
      out.push_back(from_other(id, "title", "melon " + std::to_string(n), 2000 + n));
      // For even n the notes are empty, so the index also gets rows in which one of its columns
      // has no words.
      out.push_back(from_other(id, "notes", n % 2 ? "seeds" : "", 2000 + n));
      out.push_back(from_other(id, "deleted", 0, 2000 + n));
      out.push_back(from_other("s" + std::to_string(n), "title", "slice", 2000 + n, "step"));
    }
    return out;
  }
  // Joins each index to its rows by rowid and returns the ids in sorted order, so two stores can
  // be compared even if their rowids differ. There is no filter on deleted, so hidden rows count
  // as well.
  static std::vector<std::string> matches(Store& store, const std::string& term) {
    return store.conn
        .query_column<std::string>(
            "SELECT t.id FROM task_text JOIN tasks t ON t.rowid = task_text.rowid WHERE "
            "task_text MATCH ?1 UNION ALL SELECT s.id FROM step_text JOIN steps s ON s.rowid = "
            "step_text.rowid WHERE step_text MATCH ?1 ORDER BY 1",
            {term})
        .value();
  }
  // With rank 1 the check also holds the index against the rows it was built from, not just
  // against itself, and the statement fails on a difference. A row written while the triggers are
  // paused and left out of the index would show up here.
  static void expect_whole_index(Store& store) {
    EXPECT_TRUE(store.conn.execute_batch(
        "INSERT INTO task_text (task_text, rank) VALUES ('integrity-check', 1);"
        "INSERT INTO step_text (step_text, rank) VALUES ('integrity-check', 1);"));
  }
  // The rows of tasks and steps, every column, and the change log, as text.
  static Rows contents(Store& store) {
    // The log's txn column is left out: applied record by record, each change has a txn of its
    // own, while the changes of one batch share one, so the ids can't agree.
    Rows out;
    for (const std::string sql :
         {"SELECT * FROM tasks ORDER BY id", "SELECT * FROM steps ORDER BY id",
          "SELECT seq, hlc, device, entity, entity_id, field, old, new, synced FROM changes "
          "ORDER BY seq"}) {
      auto stmt = store.conn.prepare(sql).value();
      EXPECT_TRUE(query_each(stmt, {}, [&](const Statement& row) {
        std::string line;
        for (int col = 0; col < row.column_count(); ++col)
          line += json_compact(sql_to_json(row.column_value(col))) + "|";
        out.push_back(line);
      }));
    }
    return out;
  }
  // The SQL is part of the text, so a trigger that is made again must have the same definition.
  // sqlite_master doesn't list temp triggers, so a `refuse` trigger made by a test doesn't disturb
  // the comparison.
  Rows triggers() {
    return column(
        "SELECT name || ' ' || sql FROM sqlite_master WHERE type = "
        "'trigger' ORDER BY name");
  }
};

TEST_F(ManyRowsTest, TheTextIndexEndsAsRowByRowWritesLeaveIt) {
  // The reference store gets one record per batch, so its text index is kept by the triggers
  // alone.
  testing::TempStore row_by_row;
  for (const auto& records : {before(), batch()})
    for (const RemoteChange& record : records)
      ASSERT_OK(apply_remote_changes(*row_by_row, std::vector<RemoteChange>{record}, false));
  apply(before());
  const Rows kept_triggers = triggers();

  // batch() has 3 records and then 4 for each of 40 rounds, 163 in all. `lost apple` at 50 is
  // older than the kept title at 100 and loses, which leaves 162.
  EXPECT_EQ(apply(batch()), 162u);
  EXPECT_EQ(contents(db()), contents(*row_by_row));
  expect_whole_index(db());
  expect_whole_index(*row_by_row);
  for (const std::string& term :
       std::vector<std::string>{"apple", "pear", "plum", "stone", "melon", "melon 1", "seeds",
                                "step", "old step", "slice"})
    EXPECT_EQ(matches(db(), term), matches(*row_by_row, term)) << term;
  // The comparison above would pass if both stores were wrong in the same way, so one result is
  // stated outright.
  EXPECT_EQ(matches(db(), "plum"), Rows{"t-renamed"});
  EXPECT_EQ(triggers(), kept_triggers);

  // The triggers keep the index again for the next writes.
  set("t-kept", {{"title", "fresh kiwi"}});
  EXPECT_EQ(matches(db(), "kiwi"), Rows{"t-kept"});
  expect_whole_index(db());
}

TEST_F(ManyRowsTest, ASmallBatchOfNewRowsEndsAsRowByRowWritesLeaveIt) {
  testing::TempStore row_by_row;
  std::vector<RemoteChange> small = before();
  for (int n = 0; n < 5; ++n) {
    const std::string id = "t" + std::to_string(n);
    small.push_back(from_other(id, "title", "fig " + std::to_string(n), 2000 + n));
    small.push_back(from_other(id, "sort", 1.5 * n, 2000 + n));
    // Tasks 1 and 3 become visible, while 0, 2 and 4 stay deleted as they were born.
    if (n % 2) small.push_back(from_other(id, "deleted", 0, 2000 + n));
  }
  for (const RemoteChange& record : small)
    ASSERT_OK(apply_remote_changes(*row_by_row, std::vector<RemoteChange>{record}, false));
  // One batch of 17 records, each of which wins: 5 from before(), title and sort for five tasks,
  // and `deleted` for two of them.
  EXPECT_EQ(apply(small), small.size());
  EXPECT_EQ(contents(db()), contents(*row_by_row));
  expect_whole_index(db());
  EXPECT_EQ(matches(db(), "fig"), matches(*row_by_row, "fig"));
}

TEST_F(ManyRowsTest, AFailedBatchLeavesTheIndexAndItsTriggersAsTheyWere) {
  apply(before());
  const Rows kept_triggers = triggers();
  // `melon 39` is the title of the last new task, so much of the batch comes before the failure.
  // The trigger fires on insert, so it counts on a new row being inserted together with its title.
  ASSERT_TRUE(db().conn.execute_batch(
      "CREATE TEMP TRIGGER refuse BEFORE INSERT ON tasks WHEN NEW.title = 'melon 39' "
      "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
  EXPECT_FALSE(apply_remote_changes(db(), batch(), false));
  EXPECT_EQ(triggers(), kept_triggers);
  expect_whole_index(db());
  // The rename to `new plum` is undone in the index too, so the old word finds the task again.
  EXPECT_EQ(matches(db(), "pear"), Rows{"t-renamed"});
  EXPECT_EQ(matches(db(), "melon"), Rows{});
}

// A batch that writes a good part of a table writes it with the table's indexes off, the change
// log's too, and makes them again after: rows, log, indexes and schema must end as batches too
// small for that leave them.
class ManyRowsIndexesTest : public ManyRowsTest, public ::testing::WithParamInterface<bool> {
 protected:
  // 300 new tasks of many shapes, each with a step, over the rows of before(); rows written
  // twice in the batch, once by an older record; a rewrite, a losing record and an unknown field.
  std::vector<RemoteChange> big_batch() {
    std::vector<RemoteChange> out = {from_other("t-renamed", "title", "new plum", 1000),
                                     from_other("t-kept", "title", "lost apple", 50),
                                     from_other("t-kept", "colour", "red", 1000)};
    // The remainders spread the rows over the inside and outside of the partial indexes; a task
    // with n divisible by 10 gets no `deleted` record and stays out of those on deleted = 0. For n
    // = 35 the task is in `someday`, done with a completion time, assigned to ann and visible,
    // without project or due date, and its step is done.
    for (int n = 0; n < 300; ++n) {
      const std::string id = "t" + std::to_string(n), step = "s" + std::to_string(n);
      const std::int64_t at = 2000 + n;
      out.push_back(from_other(id, "title", "melon " + std::to_string(n), at));
      out.push_back(
          from_other(id, "list", std::vector<std::string>{"inbox", "next", "someday"}[n % 3], at));
      if (n % 5 == 0) out.push_back(from_other(id, "status", "done", at));
      if (n % 5 == 0) out.push_back(from_other(id, "completed_at", "2026-03-01T10:00:00Z", at));
      if (n % 4 == 0) out.push_back(from_other(id, "project_id", "p1", at));
      // For multiples of 6, n % 9 + 1 is 1, 4 or 7, so the day is one digit after the zero.
      if (n % 6 == 0)
        out.push_back(from_other(id, "due", "2026-04-0" + std::to_string(n % 9 + 1), at));
      if (n % 7 == 0) out.push_back(from_other(id, "assignee", "ann", at));
      if (n % 10 != 0) out.push_back(from_other(id, "deleted", 0, at));
      out.push_back(from_other(step, "task_id", id, at, "step"));
      out.push_back(from_other(step, "title", "slice", at, "step"));
      if (n % 2) out.push_back(from_other(step, "done", 1, at, "step"));
      out.push_back(from_other(step, "deleted", 0, at, "step"));
    }
    // t5 got its title at 2005 in this same batch, so 1500 loses; t6 got its own at 2006, so 9000
    // wins.
    out.push_back(from_other("t5", "title", "older melon", 1500));
    out.push_back(from_other("t6", "title", "newer melon", 9000));
    out.push_back(from_other("t-kept", "title", "won apple", 9000));
    return out;
  }
  // Every index with its definition, in the order of each table's entries: the order in which
  // the query planner weighs them.
  Rows indexes(Store& store) {
    // sqlite_master has no SQL for the indexes that SQLite makes for primary keys, hence the
    // IFNULL.
    return store.conn
        .query_column<std::string>(
            "SELECT tbl_name || ' ' || name || ' ' || IFNULL(sql, '') FROM sqlite_master "
            "WHERE type = 'index' ORDER BY tbl_name, rowid")
        .value();
  }
  static std::string integrity(Store& store) {
    return store.conn.query_value<std::string>("PRAGMA integrity_check").value();
  }
};

TEST_P(ManyRowsIndexesTest, ABatchOfMostOfATableEndsAsSmallBatchesLeaveIt) {
  const bool from_space = GetParam();
  testing::TempStore small_batches;
  ASSERT_OK(apply_remote_changes(*small_batches, before(), from_space));
  apply(before(), from_space);
  const auto records = big_batch();
  // Parts of fewer records than the rows from which a batch takes a table's indexes off.
  constexpr std::size_t kPart = 200;
  // big_batch() makes 2214 records, so there are eleven parts of 200 and a last one of 14, for
  // which the length is cut to what remains.
  for (std::size_t at = 0; at < records.size(); at += kPart) {
    const auto part =
        std::span(records).subspan(at, std::min<std::size_t>(kPart, records.size() - at));
    ASSERT_OK(apply_remote_changes(*small_batches, part, from_space));
  }

  // The three that don't count are `lost apple` at 50, the unknown `colour`, which is held, and
  // the t5 title at 1500.
  EXPECT_EQ(apply(records, from_space), records.size() - 3);
  EXPECT_EQ(contents(db()), contents(*small_batches));
  EXPECT_EQ(held(), Rows{"task t-kept colour \"red\" " + std::string(from_space ? "1" : "0") + " " +
                         std::string(testing::kOtherDevice) + " " + records[2].h});
  EXPECT_EQ(indexes(db()), indexes(*small_batches));
  EXPECT_EQ(integrity(db()), "ok");
  expect_whole_index(db());
  EXPECT_EQ(task_field("t5", "title"), "melon 5");
  EXPECT_EQ(task_field("t6", "title"), "newer melon");
  EXPECT_EQ(task_field("t-kept", "title"), "won apple");

  // The indexes are kept again for the next writes.
  for (Store* store : {&db(), &*small_batches})
    ASSERT_TRUE(apply_remote_changes(
        *store, std::vector<RemoteChange>{from_other("t7", "status", "done", 9500)}, from_space));
  EXPECT_EQ(contents(db()), contents(*small_batches));
  EXPECT_EQ(integrity(db()), "ok");
}

TEST_P(ManyRowsIndexesTest, AFailedBatchOfMostOfATableLeavesItsRowsAndIndexesAsTheyWere) {
  apply(before(), GetParam());
  const Rows kept_indexes = indexes(db()), kept_contents = contents(db());
  // s299 is the last new step, so most of the batch comes before the failure. Indexes taken off by
  // then have to come back with the rollback.
  ASSERT_TRUE(db().conn.execute_batch(
      "CREATE TEMP TRIGGER refuse BEFORE INSERT ON steps WHEN NEW.id = 's299' "
      "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
  EXPECT_FALSE(apply_remote_changes(db(), big_batch(), GetParam()));
  EXPECT_FALSE(db().conn.in_transaction());
  EXPECT_EQ(indexes(db()), kept_indexes);
  EXPECT_EQ(contents(db()), kept_contents);
  EXPECT_EQ(integrity(db()), "ok");
  expect_whole_index(db());
}

TEST_P(ManyRowsIndexesTest, ADatabaseWithPlannerStatisticsKeepsThemAndItsIndexes) {
  apply(before(), GetParam());
  ASSERT_TRUE(db().conn.execute_batch("ANALYZE"));
  // SQLite deletes an index's rows from sqlite_stat1 when the index is dropped, so taking the
  // indexes off would lose what ANALYZE gathered. The names of tables and indexes are compared,
  // not the figures.
  const Rows statistics =
      column("SELECT tbl || ' ' || IFNULL(idx, '') FROM sqlite_stat1 ORDER BY 1");
  const Rows kept_indexes = indexes(db());
  apply(big_batch(), GetParam());
  EXPECT_EQ(column("SELECT tbl || ' ' || IFNULL(idx, '') FROM sqlite_stat1 ORDER BY 1"),
            statistics);
  EXPECT_EQ(indexes(db()), kept_indexes);
  EXPECT_EQ(integrity(db()), "ok");
}

INSTANTIATE_TEST_SUITE_P(AccountAndSpace, ManyRowsIndexesTest, ::testing::Bool());

}  // namespace
}  // namespace brindo
