/*
 * Exercises the write path of a store through its public calls: begin a transaction, insert rows
 * or set fields, then commit or let the transaction go. Results are read back with plain SQL from
 * the changes and txns tables, from the clock held in memory and from its stored copy under the
 * meta key "hlc". The order matters throughout: field writes log change rows and tick the clock at
 * once, while the txns row and the stored clock follow at commit. A last test, which needs no
 * store, checks how transaction kinds map to their stored names.
 */
#include "core/store/txn.h"

#include <gtest/gtest.h>

#include "support/result_asserts.h"
#include "support/temp_store.h"

namespace brindo {
namespace {

using testing::TempStore;

// GoogleTest builds a new fixture for each test, so change numbering starts afresh and literal
// sequence numbers can be used below.
class TxnTest : public ::testing::Test {
 protected:
  Store& db() { return *store_; }

  // Change rows after `after_seq` as "entity field old new", in log order.
  std::vector<std::string> changes(std::int64_t after_seq = 0) {
    // The old and new columns hold JSON text, which is why strings appear in quotes and an empty
    // value as the word null. An SQL NULL in either would turn the whole concatenated row into
    // NULL.
    return db()
        .conn
        .query_column<std::string>(
            "SELECT entity || ' ' || field || ' ' || old || ' ' || new FROM changes "
            "WHERE seq > ?1 ORDER BY seq",
            {after_seq})
        .value();
  }
  // MAX over an empty table yields NULL; turning it into 0 lets the result serve as a starting
  // point for changes().
  std::int64_t last_change_seq() {
    return db().conn.query_value<std::int64_t>("SELECT IFNULL(MAX(seq), 0) FROM changes").value();
  }
  std::int64_t count(const std::string& table) {
    return db().conn.query_value<std::int64_t>("SELECT COUNT(*) FROM " + table).value();
  }
  // The caller owns the returned transaction and must commit it, since one that merely goes out of
  // scope is rolled back.
  Txn begin(std::string_view label = "Edit") {
    auto txn = begin_txn(db(), label, TxnKind::Do);
    EXPECT_TRUE(txn) << txn.error().full();
    return std::move(*txn);
  }
  void commit(Txn&& txn) { ASSERT_OK(commit_txn(std::move(txn))); }
  // A committed live task with the given fields.
  std::string make_task(const FieldValues& fields = {{"title", "Task"}}) {
    auto txn = begin("Capture");
    auto id = insert_row(txn, EntityKind::Task, fields);
    EXPECT_TRUE(id) << id.error().full();
    commit(std::move(txn));
    return *id;
  }
  // One field set in a transaction of its own; gives the change rows it wrote.
  std::vector<std::string> set_alone(EntityKind kind, const std::string& id, const char* field,
                                     const Json& value) {
    // Taken before the write, so that changes(before) leaves out the rows of earlier transactions.
    const auto before = last_change_seq();
    auto txn = begin();
    auto r = set_field(txn, kind, id, field, value);
    EXPECT_TRUE(r) << r.error().full();
    commit(std::move(txn));
    return changes(before);
  }

  // Transactions local to a test body are destroyed before this member, so their rollback still
  // finds an open store.
  TempStore store_;
};

using Rows = std::vector<std::string>;

TEST_F(TxnTest, InsertRowLogsCreatedAtThenFieldsThenDeleted) {
  // "inbox" and false equal the column defaults, so neither gets a row. The row starts out as
  // deleted and goes live last, hence the closing "deleted 1 0".
  const auto id = make_task({{"title", "Buy milk"}, {"list", "inbox"}, {"important", false}});
  EXPECT_EQ(changes(), (Rows{"task created_at \"\" \"2026-03-05T07:08:09Z\"",
                             "task title \"\" \"Buy milk\"", "task deleted 1 0"}));
  EXPECT_EQ(id.size(), 36u);

  // A created_at given by the caller replaces the automatic one and is logged at its place among
  // the fields. The first task used sequence numbers 1 to 3, so changes(3) shows just this one.
  make_task({{"list", "next"}, {"title", "Call"}, {"created_at", "2020-01-01T00:00:00Z"}});
  EXPECT_EQ(changes(3),
            (Rows{"task list \"inbox\" \"next\"", "task title \"\" \"Call\"",
                  "task created_at \"\" \"2020-01-01T00:00:00Z\"", "task deleted 1 0"}));
}

TEST_F(TxnTest, InsertWithIdRevivesADeletedRow) {
  const std::string id = "task-1";
  {
    auto txn = begin();
    ASSERT_OK(insert_row_with_id(txn, EntityKind::Task, id, {{"title", "First"}}));
    ASSERT_OK(set_field(txn, EntityKind::Task, id, "deleted", 1));
    commit(std::move(txn));
  }
  // 61,000 ms move 07:08:09 to 07:09:10. Without the step created_at would be unchanged and log no
  // row.
  store_.clock().advance(61'000);
  const auto before = last_change_seq();
  auto txn = begin();
  ASSERT_OK(insert_row_with_id(txn, EntityKind::Task, id, {{"title", "Again"}}));
  commit(std::move(txn));
  // The deleted row kept its values, so the old sides show the first timestamp and "First" instead
  // of empty strings.
  EXPECT_EQ(changes(before),
            (Rows{"task created_at \"2026-03-05T07:08:09Z\" \"2026-03-05T07:09:10Z\"",
                  "task title \"First\" \"Again\"", "task deleted 1 0"}));
}

TEST_F(TxnTest, UnchangedValueWritesAndTicksNothing) {
  const auto id = make_task({{"title", "Same"}});
  const Hlc clock = db().clock;
  const auto txns = count("txns");
  const auto before = last_change_seq();

  auto txn = begin();
  ASSERT_OK(set_field(txn, EntityKind::Task, id, "title", "Same"));
  ASSERT_OK(set_field(txn, EntityKind::Task, id, "important", false));
  EXPECT_EQ(txn.change_count(), 0);
  // Removes the clock that make_task's commit stored. Finding it still absent at the end shows
  // that an empty commit neither writes the clock nor rolls back this removal.
  ASSERT_OK(meta_set(db(), "hlc", std::nullopt));
  commit(std::move(txn));

  EXPECT_EQ(changes(before), Rows{});
  EXPECT_EQ(count("txns"), txns);
  EXPECT_EQ(db().clock, clock);
  EXPECT_EQ(meta_get(db(), "hlc").value(), std::nullopt);
}

TEST_F(TxnTest, RealColumnsCompareInNormalForm) {
  const auto id = make_task();
  // Plain SQL bypasses set_field, so the starting value leaves no change row and no tick.
  ASSERT_TRUE(db().conn.execute("UPDATE tasks SET sort = 3.0 WHERE id = ?1", {id}));
  EXPECT_EQ(set_alone(EntityKind::Task, id, "sort", 3), Rows{});
  EXPECT_EQ(set_alone(EntityKind::Task, id, "sort", 3.5), Rows{"task sort 3.0 3.5"});
  // A whole number is logged as 4 on the new side, although the column stores it as a real. The
  // next write reads it back from the column, so there it appears as 4.0 on the old side.
  EXPECT_EQ(set_alone(EntityKind::Task, id, "sort", 4.0), Rows{"task sort 3.5 4"});
  EXPECT_EQ(db().conn.query_value<double>("SELECT sort FROM tasks WHERE id = ?1", {id}).value(),
            4.0);
  EXPECT_EQ(db().conn.query_value<std::string>("SELECT typeof(sort) FROM tasks WHERE id = ?1", {id})
                .value(),
            "real");
  EXPECT_EQ(set_alone(EntityKind::Task, id, "sort", 5), Rows{"task sort 4.0 5"});
}

TEST_F(TxnTest, FieldValueTypes) {
  const auto id = make_task();
  struct Case {
    const char* field;
    Json value;
    Rows rows;
  };
  // The cases share one task and run in order, so each old value is what an earlier case left:
  // true stores 1, and setting 1 afterwards logs nothing. A recurrence given as an object is
  // stored as its compact text, so the same text given as a string also counts as unchanged.
  const Case cases[] = {
      {"important", true, {"task important 0 1"}},
      {"important", 1, {}},
      {"due", "2026-03-05", {"task due null \"2026-03-05\""}},
      {"due", nullptr, {"task due \"2026-03-05\" null"}},
      {"recurrence",
       Json::parse(R"({"kind":"daily","interval":1})"),
       {R"(task recurrence null "{\"kind\":\"daily\",\"interval\":1}")"}},
      {"recurrence", R"({"kind":"daily","interval":1})", {}},
      {"title", "quote \" and \\ and \n", {R"(task title "Task" "quote \" and \\ and \n")"}},
      {"sort", 2.5, {"task sort 0.0 2.5"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(set_alone(EntityKind::Task, id, c.field, c.value), c.rows) << c.field;
  // The value comes back as a JSON string holding the text, not as a parsed object.
  EXPECT_EQ(get_field(db(), EntityKind::Task, id, "recurrence").value(),
            Json(R"({"kind":"daily","interval":1})"));
}

TEST_F(TxnTest, MissingRows) {
  auto txn = begin();
  // A null for a missing row equals what the row "holds": no error, nothing written.
  EXPECT_TRUE(set_field(txn, EntityKind::Task, "nope", "due", nullptr));
  // Copied before the failing call to show that a refused write uses up no clock tick.
  const Hlc clock = db().clock;
  auto r = set_field(txn, EntityKind::Task, "nope", "title", "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().full(), "task nope does not exist");
  EXPECT_EQ(db().clock, clock);
  EXPECT_EQ(txn.change_count(), 0);
}

TEST_F(TxnTest, UnknownFieldsAreRefusedBeforeSql) {
  const auto id = make_task();
  auto txn = begin();
  auto r = set_field(txn, EntityKind::Task, id, "icon", "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().full(), "task has no field icon");
  // A column name cannot be bound as an SQL parameter, so names are checked against the fields of
  // the entity kind. The error repeats the refused name in full.
  auto injected = insert_row(txn, EntityKind::Area, {{"title = 'x' --", "y"}});
  ASSERT_FALSE(injected);
  EXPECT_EQ(injected.error().full(), "area has no field title = 'x' --");
  auto read = get_field(db(), EntityKind::Setting, "home", "id");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().full(), "setting has no field id");
}

TEST_F(TxnTest, ReadFieldGivesNullForMissingRowsAndNullColumns) {
  const auto id = make_task();
  // A missing row and a null column read the same here, so this call cannot tell a caller whether
  // the row exists.
  EXPECT_EQ(read_field(db().conn, EntityKind::Task, "nope", "title").value(), Json(nullptr));
  EXPECT_EQ(read_field(db().conn, EntityKind::Task, id, "due").value(), Json(nullptr));
  EXPECT_TRUE(read_field(db().conn, EntityKind::Task, id, "sort")->is_number_float());
  EXPECT_TRUE(read_field(db().conn, EntityKind::Task, id, "deleted")->is_number_integer());
}

TEST_F(TxnTest, CommitWritesTxnRowAndClock) {
  // This is 2026-03-05T07:08:09Z in milliseconds. With the time standing still, the three changes
  // differ only in their counter, 00000 to 00002.
  store_.clock().set(1772694489000);
  auto txn = begin("Capture \"a\"");
  const std::string txn_id = txn.id();
  ASSERT_OK(insert_row(txn, EntityKind::Area, {{"title", "Home"}}));
  EXPECT_EQ(txn.change_count(), 3);
  commit(std::move(txn));

  const std::string dev = db().device_id;
  EXPECT_EQ(db().conn.query_column<std::string>("SELECT hlc FROM changes ORDER BY seq").value(),
            (Rows{"1772694489000-00000-" + dev, "1772694489000-00001-" + dev,
                  "1772694489000-00002-" + dev}));
  auto row = db().conn.query_row(
      "SELECT id, seq, label, kind, reverts, undone, device, hlc FROM txns", {},
      [](const Statement& s) -> Result<std::string> {
        // Only an undo or redo names a transaction it reverts, so this column is read as optional.
        const auto reverts = BRINDO_TRY(s.get<std::optional<std::string>>(4));
        return BRINDO_TRY(s.get<std::string>(0)) + "|" +
               std::to_string(BRINDO_TRY(s.get<std::int64_t>(1))) + "|" +
               BRINDO_TRY(s.get<std::string>(2)) + "|" + BRINDO_TRY(s.get<std::string>(3)) + "|" +
               (reverts ? *reverts : "NULL") + "|" +
               std::to_string(BRINDO_TRY(s.get<std::int64_t>(5))) + "|" +
               BRINDO_TRY(s.get<std::string>(6)) + "|" + BRINDO_TRY(s.get<std::string>(7));
      });
  // The label is stored as plain text, not JSON, and the transaction carries the stamp of its last
  // change.
  EXPECT_EQ(row.value(),
            txn_id + "|1|Capture \"a\"|do|NULL|0|" + dev + "|1772694489000-00002-" + dev);
  // The stored clock leaves out the device suffix that the stamps in changes and txns carry.
  EXPECT_EQ(meta_get(db(), "hlc").value(), "1772694489000-00002");
  EXPECT_EQ(db().conn.query_value<std::int64_t>("SELECT COUNT(DISTINCT txn) FROM changes").value(),
            1);
}

TEST_F(TxnTest, SequenceFollowsTheHighestOfAnyDevice) {
  // The foreign row has sequence 41 but a very old stamp, so the 42 and 43 that follow come from
  // the highest sequence, not from the clock.
  ASSERT_TRUE(db().conn.execute(
      "INSERT INTO txns (id, seq, label, kind, device, hlc) "
      "VALUES ('other', 41, 'x', 'do', 'ffffffff', '0000000000001-00000-ffffffff')"));
  const auto id = make_task();
  auto txn = begin_txn(db(), "Undo", TxnKind::Undo, "other").value();
  ASSERT_OK(set_field(txn, EntityKind::Task, id, "title", "x"));
  commit(std::move(txn));
  EXPECT_EQ(db().conn
                .query_column<std::string>(
                    "SELECT seq || ' ' || kind || ' ' || IFNULL(reverts, 'NULL') FROM txns "
                    "ORDER BY seq")
                .value(),
            (Rows{"41 do NULL", "42 do NULL", "43 undo other"}));
}

TEST_F(TxnTest, ReleasedTransactionRollsBackButKeepsItsTicks) {
  const auto id = make_task({{"title", "Before"}});
  const auto txns = count("txns");
  const auto before = last_change_seq();
  const Hlc clock = db().clock;
  {
    // Leaving this block without a commit destroys the transaction, which rolls it back.
    auto txn = begin();
    ASSERT_OK(set_field(txn, EntityKind::Task, id, "title", "During"));
    ASSERT_OK(set_field(txn, EntityKind::Task, id, "notes", "n"));
    EXPECT_EQ(get_field(db(), EntityKind::Task, id, "title").value(), Json("During"));
  }
  EXPECT_FALSE(db().conn.in_transaction());
  EXPECT_EQ(get_field(db(), EntityKind::Task, id, "title").value(), Json("Before"));
  EXPECT_EQ(changes(before), Rows{});
  EXPECT_EQ(count("txns"), txns);
  // Both field writes ticked, so the counter stays two ahead and their stamps are not handed out
  // again. The stored clock was written by the last commit and does not move.
  EXPECT_EQ(db().clock, (Hlc{clock.last_ms, clock.counter + 2}));
  EXPECT_EQ(meta_get(db(), "hlc").value(), clock_meta_text(clock));
}

TEST_F(TxnTest, FailedCommitRollsBack) {
  const auto id = make_task({{"title", "Before"}});
  // The trigger lets the field write succeed and makes the commit fail when it inserts the txns
  // row.
  ASSERT_TRUE(db().conn.execute_batch(
      "CREATE TRIGGER refuse BEFORE INSERT ON txns BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
  auto txn = begin();
  ASSERT_OK(set_field(txn, EntityKind::Task, id, "title", "After"));
  auto r = commit_txn(std::move(txn));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().full(), "refused");
  EXPECT_FALSE(db().conn.in_transaction());
  EXPECT_EQ(get_field(db(), EntityKind::Task, id, "title").value(), Json("Before"));
  // The three rows are those of make_task; the change row of the failed transaction is gone.
  EXPECT_EQ(count("changes"), 3);
}

TEST_F(TxnTest, QuietTransactionsAreKindQuiet) {
  const auto id = make_task();
  auto txn = begin_quiet_txn(db(), "Reminder seen").value();
  ASSERT_OK(set_field(txn, EntityKind::Task, id, "reminder_seen", "2026-03-05T09:00"));
  commit(std::move(txn));
  // Only the first result row is read, so the descending order picks the newest transaction.
  EXPECT_EQ(db().conn.query_value<std::string>("SELECT kind FROM txns ORDER BY seq DESC").value(),
            "quiet");
}

TEST_F(TxnTest, BeginWaitsForAnotherWriterThenFailsAsLocked) {
  auto other = open_store(store_.path());
  ASSERT_TRUE(other);
  // Beginning already takes the write lock, before any field is set, and holding this result keeps
  // it for the rest of the test.
  auto held = begin_txn(*other, "hold", TxnKind::Do);
  ASSERT_TRUE(held);
  // The short timeout of 20 ms keeps the wait for the lock brief.
  ASSERT_TRUE(db().conn.set_busy_timeout(20));
  auto txn = begin_txn(db(), "x", TxnKind::Do);
  ASSERT_FALSE(txn);
  EXPECT_EQ(txn.error().full(), "database is locked");
  EXPECT_FALSE(db().conn.in_transaction());
}

}  // namespace
}  // namespace brindo

namespace brindo {
namespace {

TEST(TxnKindTest, EveryKindHasOneStoredName) {
  // A kind added to the enum needs its pair here too, as the loop covers just the listed ones.
  const std::pair<TxnKind, std::string_view> kinds[] = {
      {TxnKind::Do, "do"},       {TxnKind::Undo, "undo"},     {TxnKind::Redo, "redo"},
      {TxnKind::Quiet, "quiet"}, {TxnKind::Remote, "remote"}, {TxnKind::Space, "space"}};
  for (const auto& [kind, name] : kinds) {
    EXPECT_EQ(txn_kind_name(kind), name);
    EXPECT_EQ(parse_txn_kind(name), kind);
  }
  // Parsing is case-sensitive, and unknown or empty names give no value instead of a default kind.
  EXPECT_EQ(parse_txn_kind("Do"), std::nullopt);
  EXPECT_EQ(parse_txn_kind(""), std::nullopt);
}

}  // namespace
}  // namespace brindo
