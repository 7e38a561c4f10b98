// Rows move between shared projects only on the word of the project that holds them, and a row
// that left a project comes back when the project's log brings it back, whatever clocks its
// fields carry.

#include <map>

#include "core/store/clock_marks.h"
#include "core/store/latest_clocks.h"
#include "core/store/place_register.h"
#include "space_moves_store.h"
#include "sync/outgoing_changes.h"
#include "sync/space_memory.h"

namespace brindo::testing {
namespace {

TEST_F(SpaceMovesTest, NoSpaceMovesARowThatStandsOutsideEverySharedProject) {
  for (const char* task : {"t2", "inbox"}) {
    apply(garden_, {{at(5), "0000000b", "task", task, "project_id", "p1"},
                    {at(5), "0000000b", "task", task, "title", "Read by the others"},
                    {at(5) + ".2", "0000000b", "task", task, "deleted", 0}});
    EXPECT_NE(field(EntityKind::Task, task, "project_id"), "p1") << task;
    EXPECT_NE(field(EntityKind::Task, task, "title"), "Read by the others") << task;
    // Recorded as held by the space, so that this device's departure tells the members.
    EXPECT_EQ(count("SELECT COUNT(*) FROM space_rows WHERE entity_id = ?1", {task}), 1) << task;
  }
  EXPECT_EQ(field(EntityKind::Task, "t2", "project_id"), "p2");
  EXPECT_EQ(waiting(), 0);
}

// A member of "Shed" moves t1 there from "Garden"; this device is a member of both and reads
// the two logs in either order.
TEST_F(SpaceMovesTest, AMoveFromAnotherSharedProjectWaitsForThatProjectsDeparture) {
  for (const bool departure_first : {false, true}) {
    SCOPED_TRACE(departure_first ? "departure first" : "arrival first");
    const std::string t = departure_first ? "ta" : "tb";
    const std::string s = t + "-step";
    base_ += 60;
    write(EntityKind::Task, t, {{"title", "Dig"}, {"project_id", "p1"}});
    write(EntityKind::Step, s, {{"task_id", t}, {"title", "Spade"}});
    write(EntityKind::Step, s + "-moved", {{"task_id", "t1"}, {"title", "Rake"}});
    const std::vector<RemoteChange> arrival = {
        {at(2), "0000000b", "task", t, "project_id", "p3"},
        {at(2), "0000000b", "task", t, "title", "Dig deeper"},
        {at(2), "0000000b", "task", t, "created_at", field(EntityKind::Task, t, "created_at")},
        {at(2) + ".2", "0000000b", "task", t, "deleted", 0},
        {at(1), "0000000b", "step", s, "title", "Sharp spade"},
        {at(2) + ".2", "0000000b", "step", s, "deleted", 0},
        // A step made in Shed under the task waits with it.
        {at(2), "0000000b", "step", s + "-new", "task_id", t},
        {at(2), "0000000b", "step", s + "-new", "title", "Gloves"},
        {at(2), "0000000b", "step", s + "-new", "deleted", 0},
        // So does a step moved under it from another task of Garden, which left Garden too.
        {at(2), "0000000b", "step", s + "-moved", "task_id", t},
        {at(2) + ".2", "0000000b", "step", s + "-moved", "deleted", 0}};
    const std::vector<RemoteChange> departure = {
        {at(2) + ".1", "0000000b", "task", t, "_out", "0000000b"},
        {at(2) + ".1", "0000000b", "step", s, "_out", "0000000b"},
        {at(2) + ".1", "0000000b", "step", s + "-moved", "_out", "0000000b"}};
    if (departure_first) apply(garden_, departure);
    apply(shed_, arrival);
    if (!departure_first) {
      EXPECT_TRUE(live_in(t, "p1"));  // kept, not dropped
      EXPECT_EQ(field(EntityKind::Step, s, "title"), "Spade");
      EXPECT_EQ(field(EntityKind::Step, s + "-new", "title"), Json());
      EXPECT_EQ(field(EntityKind::Step, s + "-moved", "task_id"), "t1");
      EXPECT_EQ(waiting(), 1);
      release(shed_);
      EXPECT_TRUE(live_in(t, "p1"));
      apply(garden_, departure);
      release(shed_);
    }
    EXPECT_TRUE(live_in(t, "p3"));
    EXPECT_EQ(field(EntityKind::Task, t, "title"), "Dig deeper");
    EXPECT_EQ(field(EntityKind::Step, s, "deleted"), 0);
    EXPECT_EQ(field(EntityKind::Step, s, "title"), "Sharp spade");
    EXPECT_EQ(field(EntityKind::Step, s + "-new", "task_id"), t);
    EXPECT_EQ(field(EntityKind::Step, s + "-new", "title"), "Gloves");
    EXPECT_EQ(field(EntityKind::Step, s + "-moved", "task_id"), t);
    EXPECT_EQ(field(EntityKind::Step, s + "-moved", "deleted"), 0);
    EXPECT_EQ(waiting(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM space_rows WHERE space = 'sp' AND entity_id = ?1", {t}),
              0);
  }
}

// This device took a task with its step from Garden to Shed; a member of Garden who held the
// task elsewhere meanwhile puts it back into Garden. A newer move wins at once, also one kept
// waiting for Shed: the task comes over with its step, and its departure from Shed goes under
// that move's clock, before its arrival in Garden, so that Shed's members who read both let it
// go; the step goes with it, saying nothing of its own. An older move does not take it.
TEST_F(SpaceMovesTest, AMoveBackNewerThanTheMoveThatTookARowOutOfTheProjectWins) {
  struct Case {
    const char* what;
    bool newer;
    bool kept_waiting;
  };
  for (const auto& [what, newer, kept_waiting] :
       {Case{"newer move", true, false}, Case{"newer move kept waiting", true, true},
        Case{"older move", false, false}}) {
    SCOPED_TRACE(what);
    base_ += 60;
    const std::string t = std::string("back-") + what;
    const std::string s = t + "-step";
    write(EntityKind::Task, t, {{"title", "Dig"}, {"project_id", "p1"}});
    write(EntityKind::Step, s, {{"task_id", t}, {"title", "Spade"}});
    write(EntityKind::Task, t, {{"project_id", "p3"}});
    for (const std::string& id : {t, s})
      ASSERT_TRUE(db().conn.execute(
          "INSERT INTO space_rows (space, entity, entity_id) VALUES ('sq', ?1, ?2)",
          {id == t ? "task" : "step", id}));
    const std::string h = newer ? at(5) : "1000000000000-00000-0000000b";
    const std::vector<RemoteChange> move = {{h, "0000000b", "task", t, "project_id", "p1"},
                                            {h, "0000000b", "task", t, "title", "Dig deeper"},
                                            {h + ".2", "0000000b", "task", t, "deleted", 0}};
    if (kept_waiting) {
      ASSERT_TRUE(keep_waiting_move(db(), "sp", RowKey{"task", t}, move));
      release(garden_);
    } else {
      apply(garden_, move);
    }
    EXPECT_EQ(waiting(), 0);
    EXPECT_EQ(live_in(t, "p1"), newer);
    EXPECT_EQ(field(EntityKind::Task, t, "title"), newer ? "Dig deeper" : "Dig");
    EXPECT_EQ(field(EntityKind::Step, s, "deleted"), 0);
    const OutgoingChanges out = collect_outgoing_changes(db(), "me000000").value();
    std::map<std::string, std::string> left;  // row id -> its departure's clock
    for (const ShareBatch& batch : out.shares)
      for (const RemoteChange& c : batch.changes)
        if (batch.space == "sq" && c.f == kOutField) left[c.i] = c.h;
    if (newer)
      EXPECT_EQ(left, (std::map<std::string, std::string>{{t, h + ".1"}}));
    else
      EXPECT_TRUE(left.empty());
    ASSERT_TRUE(mark_changes_synced(db(), out));
  }
}

// A row that left Garden here is taken into Shed only by a move into Shed within the clock's
// reach: with any other place, or one too far ahead, it stays where it went, its fields kept by
// the newest writer.
TEST_F(SpaceMovesTest, OnlyAMoveIntoTheProjectWithinReachTakesARowOver) {
  const std::string ahead =
      std::to_string(kDefaultNowMs + 2 * kSpaceClockSlackMs) + "-00000-0000000b";
  const std::vector<std::pair<const char*, RemoteChange>> cases = {
      {"too far ahead", {ahead, "0000000b", "task", "", "project_id", "p3"}},
      {"into another project", {"", "0000000b", "task", "", "project_id", "p2"}}};
  for (auto [what, move] : cases) {
    SCOPED_TRACE(what);
    base_ += 60;
    const std::string t = std::string("left-") + what;
    write(EntityKind::Task, t, {{"title", "Dig"}, {"project_id", "p1"}});
    apply(garden_, {{at(1), "0000000b", "task", t, "_out", "0000000b"}});
    move.i = t;
    if (move.h.empty()) move.h = at(2);
    apply(shed_, {move, {at(2), "0000000b", "task", t, "title", "Taken"}});
    EXPECT_EQ(field(EntityKind::Task, t, "project_id"), "p1");
    EXPECT_EQ(field(EntityKind::Task, t, "deleted"), 1);
    EXPECT_EQ(field(EntityKind::Task, t, "title"), "Taken");
  }
}

// A person deletes here a row that left and came back: neither an arrival nor a place read later
// undoes that deletion, whatever departure of the row was read before it.
TEST_F(SpaceMovesTest, AnArrivalNeverUndoesAPersonsDeletionMadeAfterARowCameBack) {
  write(EntityKind::Task, "again", {{"title", "Again"}, {"project_id", "p1"}});
  apply(garden_, {{at(1), "0000000b", "task", "again", "_out", "0000000b"}});
  apply(garden_, {{at(2) + ".2", "0000000b", "task", "again", "deleted", 0}});
  ASSERT_TRUE(live_in("again", "p1"));
  write(EntityKind::Task, "again", {{"deleted", 1}});
  apply(garden_, {{at(3) + ".2", "0000000b", "task", "again", "deleted", 0}});
  EXPECT_EQ(field(EntityKind::Task, "again", "deleted"), 1);
  apply(garden_, {{at(4), "0000000b", "task", "again", "project_id", "p1"}});
  EXPECT_EQ(field(EntityKind::Task, "again", "deleted"), 1);
}

// A step a person deleted here stays deleted when its task comes back after a departure: only
// what left with the task comes back with it.
TEST_F(SpaceMovesTest, AStepDeletedHereStaysDeletedWhenItsTaskComesBack) {
  write(EntityKind::Task, "home", {{"title", "Home"}, {"project_id", "p1"}});
  write(EntityKind::Step, "gone", {{"task_id", "home"}, {"title", "Gone"}});
  write(EntityKind::Step, "gone", {{"deleted", 1}});
  apply(garden_, {{at(1), "0000000b", "task", "home", "_out", "0000000b"}});
  apply(garden_, {{at(2), "0000000b", "task", "home", "project_id", "p1"},
                  {at(2) + ".2", "0000000b", "task", "home", "deleted", 0}});
  ASSERT_TRUE(live_in("home", "p1"));
  EXPECT_EQ(field(EntityKind::Step, "gone", "deleted"), 1);
}

// Garden's log moves t1 there under an older clock than the move that put it in Shed here: that
// move is dropped, not kept for Shed's departure (its other fields, by the newest writer, land
// only on a row that already left Shed).
// This device records it for Garden, so that its departure tells Garden's members, who hold the
// older move, that it left: while t1 stands live in Shed here, and also once it left Shed (or
// was deleted there), which is newer still than that move.
TEST_F(SpaceMovesTest, AnOlderMoveFromAnotherSharedProjectIsDropped) {
  for (const bool departure_first : {false, true}) {
    SCOPED_TRACE(departure_first ? "departure first" : "move first");
    const std::string t = departure_first ? "tc" : "td";
    base_ += 60;
    apply(shed_, {{at(3), "0000000b", "task", t, "project_id", "p3"},
                  {at(1), "0000000b", "task", t, "title", "Dig"},
                  {at(3), "0000000b", "task", t, "deleted", 0}});
    ASSERT_TRUE(live_in(t, "p3"));
    const std::vector<RemoteChange> departure = {
        {at(4) + ".1", "0000000b", "task", t, "_out", "0000000b"}};
    if (departure_first) apply(shed_, departure);
    apply(garden_, {{at(2), "0000000b", "task", t, "project_id", "p1"},
                    {at(2), "0000000b", "task", t, "title", "Stale"},
                    {at(2) + ".2", "0000000b", "task", t, "deleted", 0}});
    EXPECT_EQ(waiting(), 0);
    if (!departure_first) {
      EXPECT_TRUE(live_in(t, "p3"));
      apply(shed_, departure);
      release(garden_);
    }
    EXPECT_EQ(field(EntityKind::Task, t, "project_id"), "p3");
    EXPECT_EQ(field(EntityKind::Task, t, "deleted"), 1);
    EXPECT_EQ(field(EntityKind::Task, t, "title"), departure_first ? "Stale" : "Dig");
    EXPECT_EQ(count("SELECT COUNT(*) FROM space_rows WHERE space = 'sp' AND entity_id = ?1", {t}),
              1);
  }
}

// How a departure and a return reach the space: from a peer that writes only the plain records
// (its departure under a plain clock, the return the row whole under its stored clocks), from
// an earlier build followed by an updated device, and from a device whose departure was stored
// but never acknowledged (the return sends the changed place alone).
TEST_F(SpaceMovesTest, ARowThatLeftComesBackWhenTheLogBringsItBack) {
  struct Case {
    const char* what;
    std::string left;  // the departures' clock
    std::vector<RemoteChange> back;
    bool live;
  };
  const std::string stored = "1000000000000-00000-0000000b";
  const auto cases_at = [&]() -> std::vector<Case> {
    return {
        {"plain peer",
         at(1),
         {{stored, "0000000b", "task", "t1", "title", "Dig"},
          {at(2), "0000000b", "task", "t1", "project_id", "p1"},
          {stored, "0000000b", "task", "t1", "deleted", 0},
          {stored, "0000000b", "step", "s1", "task_id", "t1"},
          {stored, "0000000b", "step", "s1", "deleted", 0}},
         true},
        {"earlier build, then an updated device",
         at(1),
         {{at(2) + ".2", "0000000b", "task", "t1", "deleted", 0},
          {at(2), "0000000b", "task", "t1", "project_id", "p1"},
          {at(2) + ".2", "0000000b", "step", "s1", "deleted", 0}},
         true},
        // An updated device's arrival alone (a task put back while the space held it).
        {"arrival after an unmarked departure",
         at(1),
         {{at(2) + ".2", "0000000b", "task", "t1", "deleted", 0}},
         true},
        // The page's own departure, newer than the place that follows it, wins.
        {"stale place after a newer departure in the page",
         at(1),
         {{at(3), "0000000b", "task", "t1", "_out", "0000000b"},
          {at(2), "0000000b", "task", "t1", "project_id", "p1"}},
         false},
        {"departure never acknowledged",
         at(1) + ".1",
         {{stored, "0000000b", "task", "t1", "title", "Dig"},
          {at(2), "0000000b", "task", "t1", "project_id", "p1"},
          {at(2) + ".2", "0000000b", "task", "t1", "deleted", 0}},
         true},
        // A member's place alone, newer than the departure, brings it back.
        {"a place alone",
         at(1),
         {{at(2), "0000000b", "task", "t1", "project_id", "p1"},
          {at(2), "0000000b", "step", "s1", "task_id", "t1"}},
         true},
        {"deletion undone by an earlier build",
         at(1),
         {{at(2), "0000000b", "task", "t1", "deleted", 0},
          {stored, "0000000b", "step", "s1", "task_id", "t1"},
          {stored, "0000000b", "step", "s1", "deleted", 0}},
         true},
        // The same move's arrival loses to a person's deletion (".3"); an older place is no return.
        {"deleted by a person",
         at(1) + ".3",
         {{at(1), "0000000b", "task", "t1", "project_id", "p1"}},
         false},
        {"stale place", at(3), {{at(2), "0000000b", "task", "t1", "project_id", "p1"}}, false},
        // A departure is away only while it is newer than the placement: of one clock, the
        // placement stands, read later or in the departure's page.
        {"place of the departure's own clock",
         at(2) + ".1",
         {{at(2), "0000000b", "task", "t1", "project_id", "p1"}},
         true},
        {"row whole under the departure's clock",
         at(2),
         {{at(2), "0000000b", "task", "t1", "project_id", "p1"},
          {stored, "0000000b", "task", "t1", "deleted", 0}},
         true},
        {"row whole under the departure's clock, in the same page",
         at(1),
         {{at(2), "0000000b", "task", "t1", "_out", "0000000b"},
          {at(2), "0000000b", "task", "t1", "project_id", "p1"},
          {stored, "0000000b", "task", "t1", "deleted", 0}},
         true},
        {"place of the departure's own clock, in the same page",
         at(1),
         {{at(2) + ".1", "0000000b", "task", "t1", "_out", "0000000b"},
          {at(2), "0000000b", "task", "t1", "project_id", "p1"}},
         true},
    };
  };
  for (std::size_t n = 0; n < cases_at().size(); ++n) {
    base_ += 60;
    const Case c = cases_at()[n];
    SCOPED_TRACE(c.what);
    // Each case on a task of its own, in place of t1 and s1.
    const std::string t = "t-" + std::to_string(n);
    const std::string s = "s-" + std::to_string(n);
    write(EntityKind::Task, t, {{"title", "Dig"}, {"project_id", "p1"}});
    write(EntityKind::Step, s, {{"task_id", t}, {"title", "Spade"}});
    std::vector<RemoteChange> back = c.back;
    for (RemoteChange& change : back) {
      if (change.i == "t1") change.i = t;
      if (change.i == "s1") change.i = s;
      if (change.v == "t1") change.v = t;
    }
    apply(garden_, {{c.left, "0000000b", "task", t, "_out", "0000000b"},
                    {c.left, "0000000b", "step", s, "_out", "0000000b"}});
    ASSERT_EQ(field(EntityKind::Task, t, "deleted"), 1);
    apply(garden_, back);
    EXPECT_EQ(live_in(t, "p1"), c.live);
    // The step left with its task and comes back with it: its own departure, read with the
    // task's, says nothing; a person's deletion of it does.
    EXPECT_EQ(field(EntityKind::Step, s, "deleted"),
              split_mark(c.left).mark == ClockMark::Deletion ? 1 : 0);
    EXPECT_EQ(field(EntityKind::Task, t, "title"), "Dig");
  }
}

// A plain peer's departure and return of a task read in one page, the rows whole under their
// stored clocks: the step that left with the task comes back with it, though its own clocks are
// older than the departure.
TEST_F(SpaceMovesTest, AStepComesBackWithItsTaskReturnedInTheSamePage) {
  const std::string stored = "1000000000000-00000-0000000b";
  write(EntityKind::Task, "round", {{"title", "Round"}, {"project_id", "p1"}});
  write(EntityKind::Step, "trip", {{"task_id", "round"}, {"title", "Trip"}});
  apply(garden_, {{at(1), "0000000b", "task", "round", "_out", "0000000b"},
                  {at(1), "0000000b", "step", "trip", "_out", "0000000b"},
                  {stored, "0000000b", "task", "round", "title", "Round"},
                  {at(2), "0000000b", "task", "round", "project_id", "p1"},
                  {stored, "0000000b", "task", "round", "deleted", 0},
                  {stored, "0000000b", "step", "trip", "task_id", "round"},
                  {stored, "0000000b", "step", "trip", "deleted", 0}});
  EXPECT_TRUE(live_in("round", "p1"));
  EXPECT_EQ(field(EntityKind::Step, "trip", "deleted"), 0);
}

// A return places the row under the clock that brought it back, as it came (a plain place, or
// an arrival with its mark), so that every member's register holds the same word; the row's
// "deleted" keeps the person's own.
TEST_F(SpaceMovesTest, AReturnIsStoredUnderTheArrivalMarkOnce) {
  const std::string stored = "1000000000000-00000-0000000b";
  for (const bool marked : {false, true}) {
    SCOPED_TRACE(marked ? "arrival" : "plain place");
    base_ += 60;
    const std::string t = marked ? "stamped-arrival" : "stamped-place";
    write(EntityKind::Task, t, {{"title", "Dig"}, {"project_id", "p1"}});
    apply(garden_, {{at(1), "0000000b", "task", t, "_out", "0000000b"}});
    if (marked)
      apply(garden_, {{at(2) + ".2", "0000000b", "task", t, "deleted", 0}});
    else
      apply(garden_, {{at(2), "0000000b", "task", t, "project_id", "p1"},
                      {stored, "0000000b", "task", t, "deleted", 0}});
    EXPECT_TRUE(live_in(t, "p1"));
    EXPECT_EQ(read_place_register(db().conn, EntityKind::Task, t).value()->placed,
              marked ? at(2) + ".2" : at(2));
    EXPECT_EQ(split_mark(read_latest_clocks(db(), "task", t, "deleted").value().at("deleted")).mark,
              ClockMark::None);
  }
}

// A member who joins late reads a task that came, left and came back before any page put it
// into the project: like any row sent before its place, it stays dead until its place comes.
TEST_F(SpaceMovesTest, AReturnOfARowWithoutItsPlaceWaitsForThePlace) {
  apply(garden_, {{at(1), "0000000b", "task", "sow", "title", "Sow"},
                  {at(1), "0000000b", "task", "sow", "deleted", 0},
                  {at(2), "0000000b", "task", "sow", "_out", "0000000b"},
                  {at(3), "0000000b", "task", "sow", "deleted", 0}});
  EXPECT_EQ(field(EntityKind::Task, "sow", "deleted"), 1);
  EXPECT_EQ(field(EntityKind::Task, "sow", "project_id"), Json());
  apply(garden_, {{at(4), "0000000b", "task", "sow", "project_id", "p1"}});
  EXPECT_TRUE(live_in("sow", "p1"));
}

// Of two departures, the newest is kept, whichever is read last: an arrival made after it
// brings the row back, as one made after a departure, not after a person's deletion.
TEST_F(SpaceMovesTest, AnOlderDepartureReadLaterLeavesTheNewestOneKept) {
  write(EntityKind::Task, "late", {{"title", "Late"}, {"project_id", "p1"}});
  apply(garden_, {{at(3), "0000000b", "task", "late", "_out", "0000000b"}});
  apply(garden_, {{at(1), "0000000c", "task", "late", "_out", "0000000c"}});
  ASSERT_EQ(field(EntityKind::Task, "late", "deleted"), 1);
  apply(garden_, {{at(4) + ".2", "0000000b", "task", "late", "deleted", 0}});
  EXPECT_TRUE(live_in("late", "p1"));
}

// A departure sent late, made before the row came back here, changes nothing: the row enters
// the space again from this device. A page that also deletes the row deletes it as any
// ordinary deletion does: the row stays recorded as held by the space.
TEST_F(SpaceMovesTest, ADepartureOlderThanTheRowsReturnHereChangesNothing) {
  for (const bool deleted_too : {false, true}) {
    SCOPED_TRACE(deleted_too ? "deleted in the same page" : "departure alone");
    const std::string t = deleted_too ? "undone" : "back";
    write(EntityKind::Task, t, {{"title", "Back"}, {"project_id", "p2"}});
    write(EntityKind::Task, t, {{"project_id", "p1"}});
    ASSERT_TRUE(db().conn.execute(
        "INSERT INTO space_rows (space, entity, entity_id) VALUES ('sp', 'task', ?1)", {t}));
    const auto created = read_latest_clocks(db(), "task", t, "deleted").value().at("deleted");
    std::vector<RemoteChange> page = {{created + ".1", "0000000b", "task", t, "_out", "0000000b"}};
    if (deleted_too) page.push_back({at(5), "0000000b", "task", t, "deleted", 1});
    bool answer = false;
    ASSERT_TRUE(apply_space_changes(db(), garden_, "me000000", page, &answer));
    EXPECT_EQ(live_in(t, "p1"), !deleted_too);
    EXPECT_EQ(count("SELECT COUNT(*) FROM space_rows WHERE entity_id = ?1", {t}),
              deleted_too ? 1 : 0);
    if (!deleted_too) {
      EXPECT_TRUE(answer);
    }
  }
}

// The project was deleted and restored here; a departure a member sent while it was deleted,
// read late, takes none of its rows: a task's and a member's place include the project's.
TEST_F(SpaceMovesTest, ADepartureFromBeforeTheProjectCameBackChangesNothing) {
  write(EntityKind::Task, "kept", {{"title", "Kept"}, {"project_id", "p1"}});
  write(EntityKind::Member, "p1:0000000c", {{"project_id", "p1"}, {"name", "Carol"}});
  write(EntityKind::Project, "p1", {{"deleted", 1}});
  const auto gone = read_latest_clocks(db(), "project", "p1", "deleted").value().at("deleted");
  write(EntityKind::Project, "p1", {{"deleted", 0}});
  apply(garden_, {{gone + ".1", "0000000b", "task", "kept", "_out", "0000000b"},
                  {gone + ".1", "0000000b", "member", "p1:0000000c", "_out", "0000000b"}});
  EXPECT_TRUE(live_in("kept", "p1"));
  EXPECT_EQ(field(EntityKind::Member, "p1:0000000c", "deleted"), 0);
}

// A member takes back a deletion made here later, which the space no longer holds this row for:
// the row stays deleted, and the space hears of its departure again from this device.
TEST_F(SpaceMovesTest, ARevivalOlderThanADeletionHereIsAnsweredWithItsDeparture) {
  write(EntityKind::Task, "gone", {{"title", "Gone"}, {"project_id", "p1"}});
  write(EntityKind::Task, "gone", {{"deleted", 1}});
  bool answer = false;
  const std::string older = "1000000000000-00000-0000000b";
  const std::vector<RemoteChange> revival = {{older, "0000000b", "task", "gone", "deleted", 0}};
  ASSERT_TRUE(apply_space_changes(db(), garden_, "me000000", revival, &answer));
  EXPECT_EQ(field(EntityKind::Task, "gone", "deleted"), 1);
  EXPECT_TRUE(answer);
  EXPECT_EQ(count("SELECT COUNT(*) FROM space_rows WHERE space = 'sp' AND entity_id = 'gone'"), 1);
}

// A task comes back into the project whole, and the page also brings an edit of a step hung
// under it here: a member that held the task in another shared project when the step was sent
// dropped the step, and an edit says nothing of that. This device sends the step whole again,
// as it does a step the page does not name.
TEST_F(SpaceMovesTest, AStepEditedInThePageOfItsTasksArrivalGoesWholeAgain) {
  write(EntityKind::Task, "tc", {{"title", "Prune"}, {"project_id", "p1"}});
  write(EntityKind::Step, "sc", {{"task_id", "tc"}, {"title", "Shears"}});
  write(EntityKind::Step, "sd", {{"task_id", "tc"}, {"title", "Gloves"}});
  ASSERT_TRUE(db().conn.execute(
      "INSERT INTO space_rows (space, entity, entity_id) VALUES ('sp', 'task', 'tc'), "
      "('sp', 'step', 'sc'), ('sp', 'step', 'sd')"));
  apply(garden_, {{at(2), "0000000b", "task", "tc", "project_id", "p1"},
                  {at(2), "0000000b", "task", "tc", "title", "Prune"},
                  {at(2), "0000000b", "task", "tc", "created_at",
                   field(EntityKind::Task, "tc", "created_at")},
                  {at(2) + ".2", "0000000b", "task", "tc", "deleted", 0},
                  {at(3), "0000000b", "step", "sc", "done", 1}});
  EXPECT_EQ(field(EntityKind::Step, "sc", "done"), 1);
  for (const char* step : {"sc", "sd"})
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM space_rows WHERE space = 'sp' AND entity_id = ?1", {step}), 0)
        << step;
}

}  // namespace
}  // namespace brindo::testing
