#include "core/store/undo.h"

#include <gtest/gtest.h>

#include "history_fixture.h"
#include "support/result_asserts.h"
#include "support/write_race.h"

namespace brindo {
namespace {

using Rows = std::vector<std::string>;
using std::nullopt;
using testing::run_while_other_writes;

class UndoTest : public testing::HistoryFixture {
 protected:
  // Every transaction as "seq kind|label|seq it reverts|undone".
  Rows history() {
    return column(
        "SELECT t.seq || ' ' || t.kind || '|' || t.label || '|' || "
        "IFNULL((SELECT r.seq FROM txns r WHERE r.id = t.reverts), '-') || '|' || t.undone "
        "FROM txns t ORDER BY t.seq");
  }
  // The change rows of the newest transaction as "field old new".
  Rows newest_changes() {
    return column(
        "SELECT field || ' ' || old || ' ' || new FROM changes "
        "WHERE txn = (SELECT id FROM txns ORDER BY seq DESC LIMIT 1) ORDER BY seq");
  }
  std::optional<std::string> undo() {
    auto r = undo_last(db());
    EXPECT_TRUE(r) << r.error().full();
    return r.value_or(nullopt);
  }
  std::optional<std::string> redo() {
    auto r = redo_last(db());
    EXPECT_TRUE(r) << r.error().full();
    return r.value_or(nullopt);
  }
};

TEST_F(UndoTest, TwoActionsUndoneAndRedoneInTurn) {
  const auto id = make_task("A", "Add \"A\"");
  set(id, {{"title", "B"}}, "Rename \"A\"");

  EXPECT_EQ(undo(), "Rename \"A\"");
  EXPECT_EQ(task_field(id, "title"), "A");
  EXPECT_EQ(undo(), "Add \"A\"");
  EXPECT_EQ(task_field(id, "deleted"), 1);
  EXPECT_EQ(task_field(id, "title"), "");
  EXPECT_EQ(undo(), nullopt);

  EXPECT_EQ(redo(), "Add \"A\"");
  EXPECT_EQ(task_field(id, "title"), "A");
  EXPECT_EQ(task_field(id, "deleted"), 0);
  EXPECT_EQ(redo(), "Rename \"A\"");
  EXPECT_EQ(task_field(id, "title"), "B");
  EXPECT_EQ(redo(), nullopt);

  EXPECT_EQ(history(), (Rows{
                           "1 do|Add \"A\"|-|1",
                           "2 do|Rename \"A\"|-|1",
                           "3 undo|Undo Rename \"A\"|2|1",
                           "4 undo|Undo Add \"A\"|1|1",
                           "5 redo|Add \"A\"|4|0",
                           "6 redo|Rename \"A\"|3|0",
                       }));

  // A redo is undone like an action, and that undo is redone again.
  const auto target = undo_label(db()).value();
  ASSERT_TRUE(target);
  EXPECT_EQ(target->label, "Rename \"A\"");
  EXPECT_EQ(count("SELECT seq FROM txns WHERE id = ?1", {target->id}), 6);
  EXPECT_EQ(undo(), "Rename \"A\"");
  EXPECT_EQ(redo(), "Rename \"A\"");
  EXPECT_EQ(history().back(), "8 redo|Rename \"A\"|7|0");
  EXPECT_EQ(history()[6], "7 undo|Undo Rename \"A\"|6|1");
  EXPECT_EQ(task_field(id, "title"), "B");
}

TEST_F(UndoTest, UndoingACreationWritesDeletedBackFirst) {
  store_.clock().advance(1000);
  const auto id = make_task("Milk");
  ASSERT_EQ(undo(), "Add");
  EXPECT_EQ(newest_changes(), (Rows{"deleted 0 1", "title \"Milk\" \"\"",
                                    "created_at \"2026-03-05T07:08:10Z\" \"\""}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM tasks WHERE id = ?1", {id}), 1);
  // Undo and redo reach the other devices like any action.
  EXPECT_EQ(
      count("SELECT COUNT(*) FROM changes WHERE synced = 0 AND device = ?1", {db().device_id}), 6);
}

TEST_F(UndoTest, NothingToUndoOrRedoWritesNothing) {
  EXPECT_EQ(undo_label(db()).value(), nullopt);
  EXPECT_EQ(undo(), nullopt);
  EXPECT_EQ(redo(), nullopt);
  EXPECT_EQ(count("SELECT COUNT(*) FROM txns"), 0);
  EXPECT_EQ(meta_get(db(), "hlc").value(), nullopt);
}

TEST_F(UndoTest, ANewActionClosesRedo) {
  const auto id = make_task("A", "A");
  ASSERT_EQ(undo(), "A");
  set(id, {{"notes", "n"}}, "C");
  EXPECT_EQ(redo(), nullopt);

  ASSERT_EQ(undo(), "C");
  EXPECT_EQ(redo(), "C");
  EXPECT_EQ(redo(), nullopt);
  EXPECT_EQ(task_field(id, "notes"), "n");
}

TEST_F(UndoTest, OnlyThisDevicesActionsTakePart) {
  const auto id = make_task("Mine", "Mine");
  set(id, {{"notes", "quiet"}}, "Seen", TxnKind::Quiet);
  apply({from_other(id, "important", 1)});
  apply({from_other(id, "urgent", 1, 2000)}, true);

  // A second store on the same file writing under an id of its own, as the assistant does.
  auto other = ASSERT_VALUE(open_store(store_.path(), store_.clock()));
  ASSERT_OK(meta_init(other, "device_id_claude"));
  {
    auto txn = begin_txn(other, "Theirs", TxnKind::Do);
    ASSERT_OK(set_field(*txn, EntityKind::Task, id, "title", "Theirs"));
    ASSERT_OK(commit_txn(std::move(*txn)));
  }

  EXPECT_EQ(undo_label(db()).value()->label, "Mine");
  EXPECT_EQ(undo(), "Mine");
  EXPECT_EQ(undo(), nullopt);
  // Quiet, remote and space batches neither end the redo search nor get taken back.
  set(id, {{"notes", "again"}}, "Seen again", TxnKind::Quiet);
  EXPECT_EQ(redo(), "Mine");
  EXPECT_EQ(count("SELECT COUNT(*) FROM txns WHERE kind IN ('quiet','remote','space') "
                  "AND undone = 1"),
            0);

  auto theirs = ASSERT_VALUE(undo_last(other));
  EXPECT_EQ(theirs, "Theirs");
  EXPECT_EQ(task_field(id, "title"), "Mine");
}

class ProtectedUndoTest : public UndoTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ProtectedUndoTest, LaterChangeFromElsewhereKeepsItsValue) {
  const bool from_space = GetParam();
  const auto id = make_task("T");
  set(id, {{"title", "T2"}, {"notes", "mine"}, {"important", 1}}, "Edit \"T\"");
  apply({from_other(id, "notes", "theirs")}, from_space);

  EXPECT_EQ(undo(), "Edit \"T\"");
  EXPECT_EQ(newest_changes(), (Rows{"important 1 0", "title \"T2\" \"T\""}));
  EXPECT_EQ(task_field(id, "notes"), "theirs");
  EXPECT_EQ(history()[1], "2 do|Edit \"T\"|-|1");
  EXPECT_EQ(history().back(), "4 undo|Undo Edit \"T\"|2|0");
}

// Another device's later change stands, also one to the very value the action wrote: it is the
// newer word of the field. The undo writes nothing, and leaves nothing to redo.
TEST_P(ProtectedUndoTest, ActionWhollyOverwrittenIsMarkedWithoutAnUndoRow) {
  std::int64_t ahead_ms = 0;
  for (const char* theirs : {"theirs", "mine"}) {
    const auto id = make_task("T");
    const auto action = set(id, {{"notes", "mine"}}, "Notes");
    ahead_ms += 1000;  // past the clocks the earlier case merged
    apply({from_other(id, "notes", theirs, ahead_ms)}, GetParam());
    const auto txns = count("SELECT COUNT(*) FROM txns");

    EXPECT_EQ(undo(), "Notes") << theirs;
    EXPECT_EQ(count("SELECT COUNT(*) FROM txns"), txns) << theirs;
    EXPECT_EQ(count("SELECT undone FROM txns WHERE id = ?1", {action}), 1) << theirs;
    EXPECT_EQ(task_field(id, "notes"), theirs);
    // The undone action is the newest do: nothing to redo.
    EXPECT_EQ(redo(), nullopt) << theirs;
  }
}

// Undoing a row's creation after another device's later change of its "deleted": a person's
// deletion stands; sync's words about where the row stands (an arrival's 0, a departure's 1,
// logged by an earlier build under marked clocks) are no person's change and protect nothing.
// A field whose old value already stands is never stamped again under a fresh clock.
TEST_P(ProtectedUndoTest, OnlyAPersonsLaterChangeOfDeletedProtectsIt) {
  struct Case {
    const char* mark;
    int deleted;
    Rows written;
  };
  const Rows emptied = {"title \"Milk\" \"\"", "created_at \"2026-03-05T07:08:09Z\" \"\""};
  Rows deleted_and_emptied = emptied;
  deleted_and_emptied.insert(deleted_and_emptied.begin(), "deleted 0 1");
  const Case cases[] = {
      {"", 1, emptied},                // another device deleted it
      {".1", 1, emptied},              // a departure: the row already shows 1
      {".2", 0, deleted_and_emptied},  // an arrival in a shared project
  };
  std::int64_t ahead_ms = 0;
  for (const Case& c : cases) {
    const auto id = make_task("Milk");
    ahead_ms += 1000;  // past the clocks the earlier cases merged
    RemoteChange change = from_other(id, "deleted", c.deleted, ahead_ms);
    change.h += c.mark;
    apply({change}, GetParam());

    EXPECT_EQ(undo(), "Add") << c.mark;
    EXPECT_EQ(newest_changes(), c.written) << c.mark;
    EXPECT_EQ(task_field(id, "deleted"), 1) << c.mark;
  }
}

INSTANTIATE_TEST_SUITE_P(RemoteAndSpace, ProtectedUndoTest, ::testing::Bool());

// The window and the assistant are two devices on one file: neither's undo or redo takes
// away a later edit of the other.
TEST_F(UndoTest, LaterEditOfTheOtherDeviceOnTheFileKeepsItsValue) {
  Store assistant = ASSERT_VALUE(open_store(store_.path(), store_.clock()));
  ASSERT_OK(meta_init(assistant, "device_id_claude"));
  const auto rename = [](Store& store, const std::string& id, const char* title) {
    auto txn = ASSERT_VALUE(begin_txn(store, "Rename", TxnKind::Do));
    ASSERT_OK(set_field(txn, EntityKind::Task, id, "title", title));
    ASSERT_OK(commit_txn(std::move(txn)));
  };

  // The assistant's undo spares the user's later rename.
  const auto milk = make_task("Buy milk");
  rename(assistant, milk, "Buy oat milk");
  rename(db(), milk, "Buy oat milk and bread");
  EXPECT_EQ(undo_last(assistant).value(), "Rename");
  EXPECT_EQ(task_field(milk, "title"), "Buy oat milk and bread");

  // The mirror case: the user's undo spares the assistant's later rename.
  const auto bread = make_task("Bread");
  rename(db(), bread, "Rye bread");
  rename(assistant, bread, "Rye bread, sliced");
  EXPECT_EQ(undo(), "Rename");
  EXPECT_EQ(task_field(bread, "title"), "Rye bread, sliced");

  // Redo spares it too: the assistant undoes its rename, the user renames, the assistant redoes.
  const auto eggs = make_task("Eggs");
  rename(assistant, eggs, "Six eggs");
  EXPECT_EQ(undo_last(assistant).value(), "Rename");
  rename(db(), eggs, "Twelve eggs");
  EXPECT_EQ(redo_last(assistant).value(), "Rename");
  EXPECT_EQ(task_field(eggs, "title"), "Twelve eggs");

  // The other device's earlier edit is no protection: the field goes back.
  rename(assistant, eggs, "A dozen eggs");
  EXPECT_EQ(undo_last(assistant).value(), "Rename");
  EXPECT_EQ(task_field(eggs, "title"), "Twelve eggs");
}

// Two assistant servers share one device id: when one undoes while the other's undo waits for
// the write lock, the waiting one takes back the next action, not the same one again.
TEST_F(UndoTest, UndoChoosesItsActionUnderTheWriteLock) {
  const auto id = make_task("T", "Add");
  const auto rename = set(id, {{"title", "T2"}}, "Rename");
  auto other = ASSERT_VALUE(open_store(store_.path(), store_.clock()));

  std::optional<std::string> label;
  const auto ran = run_while_other_writes(
      db(), other,
      [&](Store& store) -> Status {
        label = BRINDO_TRY(undo_last(store));
        return {};
      },
      [&](Txn& txn) {
        // What the other server's undo of the rename writes.
        ASSERT_OK(set_field(txn, EntityKind::Task, id, "title", "T"));
        ASSERT_TRUE(txn.store().conn.execute("UPDATE txns SET undone = 1 WHERE id = ?1", {rename}));
      },
      TxnKind::Undo);
  ASSERT_OK(ran);
  EXPECT_EQ(label, "Add");
  EXPECT_EQ(task_field(id, "deleted"), 1);
}

TEST_F(UndoTest, LaterLocalChangesDoNotProtect) {
  const auto id = make_task("orig");
  set(id, {{"title", "one"}}, "One");
  set(id, {{"title", "quiet"}}, "Fix", TxnKind::Quiet);
  EXPECT_EQ(undo(), "One");
  EXPECT_EQ(task_field(id, "title"), "orig");
}

TEST_F(UndoTest, RedoLabelDropsOnlyALeadingUndo) {
  const auto id = make_task("T");
  struct Case {
    const char* undo_label;
    const char* redo_label;
  };
  const Case cases[] = {
      {"Undo Rename", "Rename"},
      {"Undo", "Undo"},
      {"Undo ", ""},
      {"undo Rename", "undo Rename"},
      {"Redo Undo x", "Redo Undo x"},
  };
  for (const auto& c : cases) {
    const auto txn = set(id, {{"notes", c.undo_label}}, "N");
    ASSERT_OK(revert_txn(db(), txn, c.undo_label, TxnKind::Undo));
    EXPECT_EQ(redo(), c.redo_label) << c.undo_label;
  }
}

TEST_F(UndoTest, FailedRevertLeavesTheHistoryAsItWas) {
  struct Case {
    const char* entity;
    const char* entity_id;  // "*" for the task
    const char* field;
    const char* old;
    const char* error;
  };
  const Case cases[] = {
      {"gadget", "*", "title", "\"x\"", "unknown entity gadget"},
      {"task", "*", "colour", "\"x\"", "task has no field colour"},
      {"task", "nope", "title", "\"x\"", "task nope does not exist"},
      {"task", "*", "title", "{oops", "key must be a string at line 1 column 2"},
  };
  for (const auto& c : cases) {
    const auto id = make_task("T");
    const auto txn = set(id, {{"title", "T2"}, {"notes", "n"}}, "Edit");
    ASSERT_TRUE(db().conn.execute(
        "INSERT INTO changes (txn, hlc, device, entity, entity_id, field, old, new) "
        "VALUES (?1, 'h', ?2, ?3, ?4, ?5, ?6, 'null')",
        {txn, db().device_id, c.entity, std::string(c.entity_id) == "*" ? id : c.entity_id, c.field,
         c.old}));
    const auto before = history();

    auto r = undo_last(db());
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error().full(), c.error);
    EXPECT_EQ(history(), before);
    EXPECT_EQ(task_field(id, "title"), "T2");
    EXPECT_FALSE(db().conn.in_transaction());
    ASSERT_TRUE(db().conn.execute("DELETE FROM changes WHERE hlc = 'h'"));
    EXPECT_EQ(undo(), "Edit");
  }
}

TEST_F(UndoTest, FindTxnTask) {
  const auto task = make_task("T");
  const auto other = make_task("U");
  auto insert = [&](EntityKind kind, const std::string& row, const FieldValues& fields) {
    return act("Add", [&](Txn& txn) { ASSERT_TRUE(insert_row_with_id(txn, kind, row, fields)); });
  };
  auto edit = [&](EntityKind kind, const std::string& row, const char* field, const Json& v) {
    return act("Edit", [&](Txn& txn) { ASSERT_TRUE(set_field(txn, kind, row, field, v)); });
  };
  const auto add_step = insert(EntityKind::Step, "s1", {{"task_id", task}, {"title", "a"}});
  const auto rename_step = edit(EntityKind::Step, "s1", "title", "b");
  const auto move_step = edit(EntityKind::Step, "s1", "task_id", other);
  const auto orphan = insert(EntityKind::Step, "s2", {{"title", "loose"}});
  const auto tag = insert(EntityKind::TaskContext, task + ":c1", {{"task_id", task}});
  const auto attach = insert(EntityKind::Attachment, "a1", {{"task_id", task}});
  const auto done = insert(EntityKind::Completion, task + ":2026-03-05", {{"task_id", task}});
  const auto project = insert(EntityKind::Project, "p1", {{"title", "P"}});
  const auto retitle = edit(EntityKind::Task, task, "title", "T2");

  struct Case {
    std::string txn;
    std::optional<std::pair<std::string, bool>> found;
  };
  const Case cases[] = {
      {retitle, {{task, false}}},   {add_step, {{task, true}}}, {rename_step, {{other, true}}},
      {move_step, {{other, true}}}, {orphan, nullopt},          {tag, {{task, true}}},
      {attach, {{task, true}}},     {done, {{task, false}}},    {project, nullopt},
      {"no-such-txn", nullopt},
  };
  for (const auto& c : cases) {
    const auto found = find_txn_task(db(), c.txn).value();
    ASSERT_EQ(found.has_value(), c.found.has_value()) << c.txn;
    if (!found) continue;
    EXPECT_EQ(found->task_id, c.found->first);
    EXPECT_EQ(found->inside, c.found->second);
  }
}

}  // namespace
}  // namespace brindo
