#include "core/store/place_register.h"

#include <gtest/gtest.h>

#include "core/store/remote.h"
#include "core/store/txn.h"
#include "support/result_asserts.h"
#include "support/temp_store.h"
#include "support/write_row.h"

namespace brindo {
namespace {

using testing::TempStore;

TEST(ClockMarksTest, AMarkEndsItsClockAndPlacesADepartureBeforeThePlacementOfTheSameMove) {
  const std::string c = "1772694489000-00003-0000000b";
  const std::string later = "1772694489000-00004-0000000a";
  EXPECT_EQ(split_mark(c).base, c);
  EXPECT_EQ(split_mark(c).mark, ClockMark::None);
  EXPECT_EQ(split_mark(c + ".2").base, c);
  EXPECT_EQ(split_mark(c + ".2").mark, ClockMark::Arrival);
  // An earlier build's two marks read as the last; a text never gets two again.
  EXPECT_EQ(split_mark(c + ".1.3").mark, ClockMark::Deletion);
  EXPECT_EQ(with_mark(c + ".1.1", ClockMark::Departure), c + ".1");
  EXPECT_EQ(with_mark(c + ".2", ClockMark::None), c);
  struct Case {
    std::string a, b;
    int sign;
  };
  for (const Case& k : {Case{c + ".1", c, -1}, Case{c + ".1", c + ".2", -1}, Case{c, c + ".2", 0},
                        Case{c + ".3", c, 0}, Case{c + ".1", later, -1},
                        Case{later + ".1", c + ".2", 1}, Case{std::string(kNeverPlaced), c, -1}})
    EXPECT_EQ((compare_place_words(k.a, k.b) > 0) - (compare_place_words(k.a, k.b) < 0), k.sign)
        << k.a << " vs " << k.b;
}

class PlaceRegisterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write(EntityKind::Project, "shared", {{"title", "Garden"}});
    write(EntityKind::Project, "mine", {{"title", "Private"}});
    write(EntityKind::Share, "space", {{"project_id", "shared"}, {"state", "on"}});
    write(EntityKind::Task, "t", {{"title", "Dig"}, {"project_id", "shared"}});
  }

  void write(EntityKind kind, const std::string& id, const FieldValues& fields,
             TxnKind txn_kind = TxnKind::Do) {
    testing::write_row(*store_, kind, id, fields, txn_kind);
  }
  // A clock of another device, `n` seconds from now.
  std::string at(int n) const {
    return std::to_string(testing::kDefaultNowMs + std::int64_t{n} * 1000) + "-00000-0000000b";
  }
  void remote(std::vector<RemoteChange> changes, bool from_space) {
    ASSERT_OK(apply_remote_changes(*store_, changes, from_space));
  }
  // A departure read from the space `space` ("": from no space).
  void depart(const std::string& clock, const std::string& space = "") {
    ASSERT_OK(store_->conn.execute_batch("BEGIN IMMEDIATE"));
    ASSERT_OK(
        update_place_register(*store_, EntityKind::Task, "t", PlaceUpdate{{}, clock, {}}, space));
    ASSERT_OK(store_->conn.execute_batch("COMMIT"));
  }
  bool forget(const std::string& space) {
    return forget_departures(*store_, EntityKind::Task, "t", space).value();
  }
  Json deleted() { return get_field(*store_, EntityKind::Task, "t", "deleted").value(); }
  PlaceRegister reg() {
    return read_place_register(store_->conn, EntityKind::Task, "t").value().value();
  }

  TempStore store_;
};

// Leaving one shared project forgets what its space said of a row, and only that: a departure
// read from another space still takes the row away.
TEST_F(PlaceRegisterTest, ForgettingOneSpacesDeparturesKeepsThoseOfAnother) {
  depart(at(5) + ".1", "other");
  depart(at(8) + ".1", "space");
  depart(at(6) + ".1", "other");
  EXPECT_EQ(reg().left, at(8) + ".1");
  EXPECT_FALSE(forget("space")) << "still away by the other space's departure";
  EXPECT_EQ(reg().left, at(6) + ".1");
  EXPECT_EQ(deleted(), 1);
  EXPECT_TRUE(forget("other"));
  EXPECT_FALSE(reg().left.has_value());
  EXPECT_EQ(deleted(), 0);

  // A departure kept without its space, and one a placement in a private place dropped, are
  // forgotten with any space's.
  depart(at(9) + ".1");
  EXPECT_TRUE(forget("space"));
  depart(at(20) + ".1", "other");
  remote({{at(11), "0000000b", "task", "t", "project_id", "mine"}}, false);
  EXPECT_EQ(deleted(), 0);
  remote({{at(12), "0000000b", "task", "t", "project_id", "shared"}}, false);
  depart(at(21) + ".1", "space");
  EXPECT_EQ(deleted(), 1);
  EXPECT_TRUE(forget("space"));
  EXPECT_FALSE(reg().left.has_value());
  EXPECT_EQ(deleted(), 0);
}

TEST_F(PlaceRegisterTest, ANewerDepartureHidesTheRowUntilANewerPlacementBringsItBack) {
  depart(at(-3600) + ".1");  // older than the task's placement: nothing
  EXPECT_EQ(deleted(), 0);
  depart(at(5) + ".1");
  EXPECT_EQ(deleted(), 1);
  EXPECT_TRUE(reg().away());
  EXPECT_EQ(reg().kept_deleted, 0);
  // The departure wrote no change of "deleted": the log holds the person's only.
  EXPECT_EQ(store_->conn
                .query_value<std::int64_t>(
                    "SELECT COUNT(*) FROM changes WHERE field = 'deleted' AND new = '1'")
                .value(),
            0);
  // A move made after the departure (an undo's, say) is the newer word.
  store_.clock().set(testing::kDefaultNowMs + 10'000);
  write(EntityKind::Task, "t", {{"project_id", "mine"}}, TxnKind::Undo);
  EXPECT_EQ(deleted(), 0);
  EXPECT_FALSE(reg().away());
}

TEST_F(PlaceRegisterTest, APersonsDeletedWrittenWhileAwayIsKeptAsideAndComesBackWithTheRow) {
  for (const int value : {1, 0}) {
    SCOPED_TRACE(value);
    const std::int64_t base = testing::kDefaultNowMs + (value == 1 ? 1 : 2) * 100'000;
    store_.clock().set(base);
    depart(std::to_string(base + 1000) + "-00000-0000000b.1");
    ASSERT_EQ(deleted(), 1);
    store_.clock().set(base + 2000);
    // As an undo writes it: the column stays 1, the log says what the person's value became.
    write(EntityKind::Task, "t", {{"deleted", value == 1 ? 1 : 0}}, TxnKind::Undo);
    EXPECT_EQ(deleted(), 1);
    EXPECT_EQ(reg().kept_deleted, value);
    // The same value again writes nothing.
    const auto changes = store_->conn.query_value<std::int64_t>("SELECT COUNT(*) FROM changes");
    write(EntityKind::Task, "t", {{"deleted", value}});
    EXPECT_EQ(store_->conn.query_value<std::int64_t>("SELECT COUNT(*) FROM changes").value(),
              changes.value());
    store_.clock().set(base + 3000);
    write(EntityKind::Task, "t", {{"project_id", "mine"}});
    write(EntityKind::Task, "t", {{"project_id", "shared"}});
    EXPECT_EQ(deleted(), value);
  }
}

TEST_F(PlaceRegisterTest, NoDepartureTakesARowOutOfAPrivatePlace) {
  struct Case {
    const char* name;
    Json place;
    bool stays;
  };
  for (const Case& k : {Case{"private project", "mine", true}, Case{"Inbox", nullptr, true},
                        Case{"shared project", "shared", false}}) {
    SCOPED_TRACE(k.name);
    store_.clock().advance(60'000);
    write(EntityKind::Task, "t", {{"project_id", k.place}});
    depart(std::to_string(store_.clock().now_ms() + 1000) + "-00000-0000000b.1");
    EXPECT_EQ(deleted(), k.stays ? 0 : 1);
    store_.clock().advance(60'000);
    write(EntityKind::Task, "t", {{"project_id", "mine"}});
    ASSERT_EQ(deleted(), 0);
  }
  // A departure read before the row went to a private place is forgotten there: sharing that
  // project later does not make the row leave.
  store_.clock().advance(60'000);
  write(EntityKind::Task, "t", {{"project_id", "shared"}});
  depart(std::to_string(store_.clock().now_ms() + 50'000) + "-00000-0000000b.1");
  ASSERT_EQ(deleted(), 1);
  remote({{std::to_string(store_.clock().now_ms() + 20'000) + "-00000-0000000a", "0000000a", "task",
           "t", "project_id", "mine"}},
         false);
  EXPECT_EQ(deleted(), 0);
  write(EntityKind::Share, "space2", {{"project_id", "mine"}, {"state", "on"}});
  write(EntityKind::Task, "t", {{"title", "Still here"}});
  EXPECT_EQ(deleted(), 0);
}

TEST_F(PlaceRegisterTest, AStepGoesByWhereItsTaskStands) {
  write(EntityKind::Task, "own", {{"title", "Mine"}, {"project_id", "mine"}});
  write(EntityKind::Task, "inbox", {{"title", "Inbox"}});
  struct Case {
    const char* task;
    bool stays;
  };
  // A step under a task of the shared project leaves with a departure; under a task in a
  // private place it stays; under a task that is not here it is not in a private place.
  for (const Case& k :
       {Case{"t", false}, Case{"own", true}, Case{"inbox", true}, Case{"elsewhere", false}}) {
    SCOPED_TRACE(k.task);
    const std::string step = std::string("step-") + k.task;
    write(EntityKind::Step, step, {{"task_id", k.task}, {"title", "Buy seeds"}});
    ASSERT_OK(store_->conn.execute_batch("BEGIN IMMEDIATE"));
    ASSERT_OK(
        update_place_register(*store_, EntityKind::Step, step, PlaceUpdate{{}, at(5) + ".1", {}}));
    ASSERT_OK(store_->conn.execute_batch("COMMIT"));
    EXPECT_EQ(get_field(*store_, EntityKind::Step, step, "deleted").value(), k.stays ? 0 : 1);
    EXPECT_EQ(in_private_place(store_->conn, EntityKind::Step, step).value(), k.stays);
  }
}

TEST_F(PlaceRegisterTest, TheRemotePathMovesTheRegisterWithWhatItApplies) {
  remote({{at(2), "0000000b", "task", "t", "project_id", "shared"}}, true);
  EXPECT_EQ(reg().placed, at(2));
  // A "deleted" the remote path brings while the row is away is kept aside.
  depart(at(3) + ".1");
  remote({{at(4), "0000000b", "task", "t", "deleted", 1}}, true);
  EXPECT_EQ(deleted(), 1);
  EXPECT_EQ(reg().kept_deleted, 1);
  remote({{at(5), "0000000b", "task", "t", "deleted", 0},
          {at(5), "0000000b", "task", "t", "project_id", "shared"}},
         false);
  EXPECT_EQ(deleted(), 0);
  EXPECT_FALSE(reg().away());
}

TEST(PlaceRegisterBuildTest, ALogOfAnEarlierBuildGivesEveryRowItsRegisterOnce) {
  TempStore store;
  const auto run = [&](const char* sql) { ASSERT_OK(store->conn.execute_batch(sql)); };
  run("DELETE FROM row_places; DELETE FROM meta WHERE key = 'place_registers';");
  // "gone" left by a departure an earlier build stored as "deleted" 1 under the departure mark;
  // "back" came back by an arrival after its departure; "plain" only moved.
  run("INSERT INTO shares (id, project_id, state, deleted) VALUES ('s', 'p', 'on', 0);"
      "INSERT INTO tasks (id, project_id, deleted) VALUES ('gone', 'p', 1), ('back', 'p', 0), "
      "('plain', 'p', 0);"
      "INSERT INTO changes (txn, hlc, device, entity, entity_id, field, old, new) VALUES "
      "('x', '1772694489000-00000-0000000b', 'b', 'task', 'gone', 'project_id', 'null', '\"p\"'),"
      "('x', '1772694489000-00001-0000000b', 'b', 'task', 'gone', 'deleted', '1', '0'),"
      "('x', '1772694489500-00000-0000000b.1', 'b', 'task', 'gone', 'deleted', '0', '1'),"
      "('x', '1772694489000-00000-0000000b', 'b', 'task', 'back', 'project_id', 'null', '\"p\"'),"
      "('x', '1772694489500-00000-0000000b.1', 'b', 'task', 'back', 'deleted', '0', '1'),"
      "('x', '1772694489600-00000-0000000b.2', 'b', 'task', 'back', 'deleted', '1', '0'),"
      "('x', '1772694489000-00000-0000000b', 'b', 'task', 'plain', 'project_id', 'null', "
      "'\"p\"');");
  ASSERT_OK(build_place_registers(store->conn));
  const auto gone = read_place_register(store->conn, EntityKind::Task, "gone").value().value();
  EXPECT_TRUE(gone.away());
  EXPECT_EQ(gone.kept_deleted, 0);
  const auto back = read_place_register(store->conn, EntityKind::Task, "back").value().value();
  EXPECT_FALSE(back.away());
  EXPECT_EQ(back.placed, "1772694489600-00000-0000000b.2");
  EXPECT_EQ(read_place_register(store->conn, EntityKind::Task, "plain").value().value().placed,
            "1772694489000-00000-0000000b");
  // Once only: a second call finds the mark and writes nothing.
  run("DELETE FROM row_places;");
  ASSERT_OK(build_place_registers(store->conn));
  EXPECT_FALSE(read_place_register(store->conn, EntityKind::Task, "plain").value());
}

}  // namespace
}  // namespace brindo
