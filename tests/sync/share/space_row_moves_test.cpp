// A row's comings and goings in a space page, rule by rule: whose departures count, what comes
// back with a task, when a move waiting for another shared project goes on, and which rows a
// member sends again because their sender's copy missed a change.

#include "sync/space_row_moves.h"
#include "core/store/latest_clocks.h"
#include "space_moves_store.h"

namespace brindo::testing {
namespace {

class SpaceRowMovesTest : public SpaceMovesTest {
 protected:
  // Applies a page and gives whether it left this device something to send at once.
  bool answered(const ActiveShare& share, const std::vector<RemoteChange>& changes) {
    bool answer = false;
    auto applied = apply_space_changes(db(), share, "me000000", changes, &answer);
    EXPECT_TRUE(applied) << applied.error().full();
    return answer;
  }
  WaitingVerdict verdict(const ActiveShare& share, const std::string& task) {
    auto judged = judge_waiting_move(db(), share, RowKey{"task", task});
    EXPECT_TRUE(judged) << judged.error().full();
    return judged ? *judged : WaitingVerdict::Wait;
  }
  std::int64_t in_space(const std::string& space, const std::string& id) {
    return count("SELECT COUNT(*) FROM space_rows WHERE space = ?1 AND entity_id = ?2",
                 {space, id});
  }
  // A task of Garden with one step, which Shed's log moves into Shed: the move waits here
  // until Garden's own log says the task left.
  void wait_for_garden(const std::string& t) {
    write(EntityKind::Task, t, {{"title", "Dig"}, {"project_id", "p1"}});
    apply(shed_, {{at(2), "0000000b", "task", t, "project_id", "p3"},
                  {at(2), "0000000b", "task", t, "title", "Dig in the shed"},
                  {at(2) + ".2", "0000000b", "task", t, "deleted", 0}});
    ASSERT_EQ(waiting(), 1);
  }
};

TEST_F(SpaceRowMovesTest, OnlyAnotherMembersDepartureIsCounted) {
  RowMoves moves("me000000");
  const RowKey row{"task", "t1"};
  EXPECT_FALSE(moves.note_departure(row, {at(1), "0000000a", "task", "t1", "_out", "me000000"}));
  EXPECT_TRUE(moves.departures().empty());
  EXPECT_TRUE(moves.note_departure(row, {at(2), "0000000b", "task", "t1", "_out", "0000000b"}));
  EXPECT_EQ(moves.departures().at(row), at(2));

  // Through the gate: this user deleted the task, and this user's own departure of it is read
  // back from the space. A member's return of it does not undo that deletion, as it would if
  // the departure were taken for another member's.
  write(EntityKind::Task, "mine", {{"title", "Mine"}, {"project_id", "p1"}});
  write(EntityKind::Task, "mine", {{"deleted", 1}});
  apply(garden_, {{at(3), "0000000a", "task", "mine", "_out", "me000000"}});
  apply(garden_, {{at(4), "0000000b", "task", "mine", "project_id", "p1"},
                  {at(4) + ".2", "0000000b", "task", "mine", "deleted", 0}});
  EXPECT_EQ(field(EntityKind::Task, "mine", "deleted"), 1);
}

TEST_F(SpaceRowMovesTest, AWaitingMoveGoesOnOnlyOnceItsRowLeftItsProject) {
  wait_for_garden("tw");
  EXPECT_EQ(verdict(shed_, "tw"), WaitingVerdict::Wait);
  release(shed_);
  EXPECT_TRUE(live_in("tw", "p1"));
  EXPECT_EQ(waiting(), 1);
  apply(garden_, {{at(2) + ".1", "0000000b", "task", "tw", "_out", "0000000b"}});
  EXPECT_EQ(verdict(shed_, "tw"), WaitingVerdict::Release);
  release(shed_);
  EXPECT_TRUE(live_in("tw", "p3"));
  EXPECT_EQ(field(EntityKind::Task, "tw", "title"), "Dig in the shed");
  EXPECT_EQ(waiting(), 0);
}

TEST_F(SpaceRowMovesTest, AWaitingMoveIsDroppedOnceItsRowWentPrivate) {
  wait_for_garden("tp");
  write(EntityKind::Task, "tp", {{"project_id", "p2"}});
  EXPECT_EQ(verdict(shed_, "tp"), WaitingVerdict::Drop);
  release(shed_);
  EXPECT_EQ(waiting(), 0);
  EXPECT_EQ(field(EntityKind::Task, "tp", "project_id"), "p2");
  EXPECT_EQ(field(EntityKind::Task, "tp", "title"), "Dig");
}

// A task that left Garden by a departure an earlier build wrote (a plain clock) arrives in
// Shed: its arrival is no revival of a row a person deleted, even though no departure of it
// was read from Shed.
TEST_F(SpaceRowMovesTest, AnArrivalOfARowMovingInIsTakenWhateverItsOldProjectsDepartureLooks) {
  write(EntityKind::Task, "tm", {{"title", "Dig"}, {"project_id", "p1"}});
  apply(garden_, {{at(1), "0000000b", "task", "tm", "_out", "0000000b"}});
  ASSERT_EQ(field(EntityKind::Task, "tm", "deleted"), 1);
  apply(shed_, {{at(2), "0000000b", "task", "tm", "project_id", "p3"},
                {at(2) + ".2", "0000000b", "task", "tm", "deleted", 0}});
  EXPECT_TRUE(live_in("tm", "p3"));
}

// The task leaves and comes back; of its dead steps, only those that left with it come back.
TEST_F(SpaceRowMovesTest, OnlyWhatLeftWithATaskComesBackWithIt) {
  write(EntityKind::Task, "home", {{"title", "Home"}, {"project_id", "p1"}});
  struct Step {
    const char* id;
    std::string departure;  // read from Garden before the task's
    bool back;
  };
  const std::vector<Step> steps = {
      {"with-task", at(5) + ".1", true},    // left with the task, under its clock
      {"deleted", at(2) + ".3", false},     // a person deleted it earlier
      {"left-alone", at(3) + ".1", false},  // left on its own, earlier
      {"plain", at(4), true},               // an earlier build's departure: cannot tell
  };
  std::vector<RemoteChange> page;
  for (const Step& s : steps) {
    write(EntityKind::Step, s.id, {{"task_id", "home"}, {"title", s.id}});
    page.push_back({s.departure, "0000000b", "step", s.id, "_out", "0000000b"});
  }
  apply(garden_, page);
  apply(garden_, {{at(5) + ".1", "0000000b", "task", "home", "_out", "0000000b"}});
  apply(garden_, {{at(6), "0000000b", "task", "home", "project_id", "p1"},
                  {at(6) + ".2", "0000000b", "task", "home", "deleted", 0}});
  ASSERT_TRUE(live_in("home", "p1"));
  for (const Step& s : steps)
    EXPECT_EQ(field(EntityKind::Step, s.id, "deleted"), s.back ? 0 : 1) << s.id;
}

// A task comes back on a copy that missed an edit made here while it was away: this device
// sends it whole again, also when its departure comes in the same page; one that comes back on
// an up-to-date copy stays as recorded.
TEST_F(SpaceRowMovesTest, ARowThatComesBackOnAnOlderCopyIsSentAgain) {
  struct Case {
    const char* id;
    bool older;
    bool same_page;
  };
  for (const Case& c :
       {Case{"old", true, false}, Case{"same", false, false}, Case{"old-one-page", true, true}}) {
    SCOPED_TRACE(c.id);
    base_ += 60;
    const std::string t = c.id;
    write(EntityKind::Task, t, {{"title", "Dig"}, {"project_id", "p1"}});
    const RemoteChange out{at(1) + ".1", "0000000b", "task", t, "_out", "0000000b"};
    // Edited here while the holder had taken it out (its own copy missed that).
    if (c.same_page) {
      write(EntityKind::Task, t, {{"title", "Dig deep"}});
    } else {
      apply(garden_, {out});
      write(EntityKind::Task, t, {{"title", "Dig deep"}});
    }
    std::vector<RemoteChange> back;
    if (c.same_page) back.push_back(out);
    back.push_back({at(3), "0000000b", "task", t, "project_id", "p1"});
    back.push_back({at(3) + ".2", "0000000b", "task", t, "deleted", 0});
    const FieldClocks clocks = read_latest_clocks(db(), "task", t, std::nullopt).value();
    for (const auto& [name, clock] : clocks)
      if (name != "project_id" && name != "deleted" && !is_private_field(EntityKind::Task, name))
        back.push_back({c.older && name == "title" ? "0000000000001-00000-0000000b" : clock,
                        "0000000b", "task", t, name,
                        name == "title" ? Json(c.older ? "Dig" : "Dig deep")
                                        : field(EntityKind::Task, t, name.c_str())});
    const bool answer = answered(garden_, back);
    ASSERT_TRUE(live_in(t, "p1"));
    EXPECT_EQ(field(EntityKind::Task, t, "title"), "Dig deep");
    EXPECT_EQ(answer, c.older);
    EXPECT_EQ(in_space("sp", t), c.older ? 0 : 1);
  }
}

TEST_F(SpaceRowMovesTest, AReturnMissingAFieldHeldHereIsSentAgainButAnArrivalCutShortIsNot) {
  ClocksBefore before;
  before[RowKey{"task", "back"}] = {{"title", at(1)}, {"due", at(1)}, {"my_day", at(9)}};
  before[RowKey{"task", "cut"}] = {{"title", at(1)}, {"due", at(1)}};
  const std::vector<RemoteChange> page = {
      {at(1), "0000000b", "task", "back", "title", "Dig"},
      {at(1), "0000000b", "task", "cut", "title", "Dig"},
  };
  const RowSet live = {RowKey{"task", "back"}, RowKey{"task", "cut"}};
  const RowSet returned = {RowKey{"task", "back"}};
  EXPECT_EQ(rows_to_send_again(before, page, live, returned), returned);
  before[RowKey{"task", "back"}].erase("due");
  EXPECT_TRUE(rows_to_send_again(before, page, live, returned).empty());
}

}  // namespace
}  // namespace brindo::testing
