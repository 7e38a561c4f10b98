// Three accounts and three shared projects, with a task moved, left behind and put back in ways
// that once split the members: X (devices x1 and x3) shares "Plans" with Y and Z; Y shares
// "Yard" with Z; Z shares "Zoo" with X. Once every device has synced until nothing moves, every
// device of every member of a project holds the task there alike or holds it nowhere there, no
// device holds it deleted unless a person deleted it, and it stands where the newest move put it.

#include <functional>
#include <map>
#include <memory>
#include <set>

#include "core/model/delete_item.h"
#include "core/model/move_task.h"
#include "core/model/steps.h"
#include "core/model/update_task.h"
#include "core/store/place_register.h"
#include "net/http_transport.h"
#include "row_copies.h"
#include "share_fixture.h"

namespace brindo::testing {
namespace {

const std::string kPlans = "aaaaaaaa-0000-4000-8007-000000000001";  // X's, shared as S1
const std::string kYard = "aaaaaaaa-0000-4000-8007-000000000002";   // Y's, shared as S2
const std::string kZoo = "aaaaaaaa-0000-4000-8007-000000000003";    // Z's, shared as S3
const std::string kXOwn = "aaaaaaaa-0000-4000-8007-000000000011";
const std::string kYOwn = "aaaaaaaa-0000-4000-8007-000000000012";
const std::string kTaskInPlans = "bbbbbbbb-0000-4000-8007-000000000001";
const std::string kTaskInZoo = "bbbbbbbb-0000-4000-8007-000000000003";
const std::string kOtherInPlans = "bbbbbbbb-0000-4000-8007-000000000004";

// A device with its account's name.
struct Holder {
  std::string name;
  Device* device;
};

// A shared project and the devices of its members.
struct SharedPlace {
  std::string project;
  std::vector<Holder> members;
};

class ShareCasesTest : public SyncRunTest {
 protected:
  void SetUp() override {
    SyncRunTest::SetUp();
    later(x1, EntityKind::Project, kPlans, {{"title", "Plans"}});
    later(x1, EntityKind::Project, kXOwn, {{"title", "X own"}});
    later(x1, EntityKind::Task, kTaskInPlans,
          {{"title", "Paint"}, {"project_id", kPlans}, {"list", "next"}, {"due", "2026-04-01"}});
    later(x1, EntityKind::Task, kOtherInPlans,
          {{"title", "Plaster"}, {"project_id", kPlans}, {"list", "next"}});
    later(y1, EntityKind::Project, kYard, {{"title", "Yard"}});
    later(y1, EntityKind::Project, kYOwn, {{"title", "Y own"}});
    later(z1, EntityKind::Project, kZoo, {{"title", "Zoo"}});
    later(z1, EntityKind::Task, kTaskInZoo,
          {{"title", "Feed"}, {"project_id", kZoo}, {"list", "next"}});
    x_code_ = pair(x1, x3);
    y1.enable(url());
    y1.synced();
    z1.enable(url());
    z1.synced();

    join(y1, share(x1, kPlans, "X"), "Y");
    join(z1, share(x1, kPlans, "X"), "Z");
    join(z1, share(y1, kYard, "Y"), "Z");
    zoo_link_ = share(z1, kZoo, "Z");
    join(x1, zoo_link_, "X");
    settle();
    s1_ = space_of(x1, kPlans);
    s3_ = space_of(z1, kZoo);
    ASSERT_FALSE(s1_.empty());
    ASSERT_FALSE(s3_.empty());
    ASSERT_EQ(space_of(x3, kZoo), s3_) << "x3 holds the share x1 joined";
  }

  static SyncRunOptions options(Device& d) {
    SyncRunOptions run;
    run.files_folder = d.files();
    return with_space_steps(run);
  }
  std::string share(Device& owner, const std::string& project, const std::string& name) {
    tick(owner);
    auto link = create_share(owner.shared(), project, name, options(owner), share_keys_);
    EXPECT_TRUE(link) << link.error().full();
    return link.value_or("");
  }
  void join(Device& d, const std::string& link, const std::string& name) {
    tick(d);
    auto project = join_share(d.shared(), link, name, options(d));
    EXPECT_TRUE(project) << project.error().full();
  }
  std::string space_of(Device& d, const std::string& project) {
    return d.with(
        [&](Store& s) { return active_share_of_project(s, project).value().value_or(""); });
  }

  // One wall clock for every device: `d` reads it a second after the last reading.
  void tick(Device& d) {
    now_ += 1000;
    d.clock().set(now_);
  }
  void later(Device& d, EntityKind kind, const std::string& id, const FieldValues& fields) {
    tick(d);
    d.write(kind, id, fields);
  }
  void move(Device& d, const std::string& task, const std::string& project) {
    tick(d);
    ASSERT_OK(d.with([&](Store& s) { return move_task(s, task, Target::project(project)); }));
  }
  void edit(Device& d, const std::string& task, const Json& fields) {
    tick(d);
    ASSERT_OK(d.with([&](Store& s) { return update_task(s, task, fields); }));
  }
  SyncReport sync(Device& d) {
    tick(d);
    auto report = run_sync(d.shared(), options(d));
    EXPECT_TRUE(report) << report.error().full();
    return report.value_or(SyncReport{});
  }
  // Every device takes part twice, so that what one sends the others read.
  void settle() {
    for (int round = 0; round < 2; ++round)
      for (Device* d : {&x1, &x3, &y1, &z1}) sync(*d);
  }
  // Every device syncs, round after round, until a round in which nobody sent or received
  // anything.
  void settle_until_quiet() {
    for (int round = 0; round < 12; ++round) {
      std::uint64_t moved = 0;
      for (Device* d : {&x1, &x3, &y1, &z1}) {
        const SyncReport report = sync(*d);
        moved += report.sent + report.received;
      }
      if (moved == 0) return;
    }
    ADD_FAILURE() << "the devices still sent changes after 12 rounds";
  }

  std::vector<SharedPlace> shared_places() {
    return {{kPlans, {{"x1", &x1}, {"x3", &x3}, {"y1", &y1}, {"z1", &z1}}},
            {kYard, {{"y1", &y1}, {"z1", &z1}}},
            {kZoo, {{"x1", &x1}, {"x3", &x3}, {"z1", &z1}}}};
  }
  std::vector<Holder> everyone() { return {{"x1", &x1}, {"x3", &x3}, {"y1", &y1}, {"z1", &z1}}; }

  static bool live_in(Device& d, const std::string& task, const std::string& project) {
    return d.field(EntityKind::Task, task, "deleted") == 0 &&
           d.field(EntityKind::Task, task, "project_id") == project;
  }
  // The person's "deleted": a row that left for a place this device cannot see shows 1 in its
  // column and keeps the person's value aside.
  static Json deleted_by_person(Device& d, const std::string& task) {
    return d.with([&](Store& s) -> Json {
      if (const auto kept = kept_deleted(s.conn, EntityKind::Task, task).value()) return *kept;
      return get_field(s, EntityKind::Task, task, "deleted").value();
    });
  }

  // After everyone settled: the task is live on each device named in `held` in the project
  // named there, and in no shared project on the others; every member of each shared project
  // holds it there or none does; no person deleted it anywhere; the copies of the devices that
  // hold it in one shared project are alike in what members share, and the devices of one
  // account that hold it are wholly alike. The devices named in `never` never read the task.
  void expect_ends(const std::string& task, const std::map<std::string, std::string>& held,
                   const std::string& what, const std::set<std::string>& never = {}) {
    settle_until_quiet();
    for (const Holder& seat : everyone()) {
      EXPECT_EQ(deleted_by_person(*seat.device, task), never.contains(seat.name) ? Json() : Json(0))
          << what << ": " << seat.name;
      const auto found = held.find(seat.name);
      if (found != held.end()) {
        EXPECT_TRUE(live_in(*seat.device, task, found->second))
            << what << ": " << seat.name << " holds it in " << found->second << " ("
            << json_compact(seat.device->field(EntityKind::Task, task, "project_id"))
            << ", deleted " << json_compact(seat.device->field(EntityKind::Task, task, "deleted"))
            << ")";
      }
    }
    for (const SharedPlace& place : shared_places()) {
      std::string live, gone;
      std::vector<std::pair<std::string, Device*>> holding;
      for (const Holder& seat : place.members) {
        const bool here = live_in(*seat.device, task, place.project);
        (here ? live : gone) += " " + seat.name;
        if (here) holding.emplace_back(seat.name, seat.device);
        const auto found = held.find(seat.name);
        if (found == held.end() || found->second != place.project) {
          EXPECT_FALSE(here) << what << ": " << seat.name << " holds it in " << place.project;
        }
      }
      EXPECT_TRUE(live.empty() || gone.empty()) << what << ": members split in " << place.project
                                                << ", live on" << live << ", not on" << gone;
      expect_same_copies(holding, task, CopyFields::Shared, what + ", what members share");
    }
    if (held.contains("x1") && held.contains("x3"))
      expect_same_copies({{"x1", &x1}, {"x3", &x3}}, task, CopyFields::All, what + ", X's copies");
  }

  Device x1, x3, y1, z1;
  std::string x_code_, s1_, s3_, zoo_link_;
  SeededRandom share_keys_{71};
  std::int64_t now_ = kRunNowMs + 600'000;
};

// Z moves the task from Plans to Yard, which X is not in. x3 reads that, while x1, which has
// not, moves the task to X's own project under a later clock. That newest move stands: X holds
// the task in his own project, and Y and Z, who read his departure from Plans after Z's move
// into Yard, let it go from Yard too. Nobody deleted it, and nobody holds it deleted.
TEST_F(ShareCasesTest, AMoveToAnOwnProjectAfterAMemberMovedTheTaskToAShareTheOwnerIsNotInKeepsIt) {
  move(z1, kTaskInPlans, kYard);
  sync(z1);
  sync(x3);
  sync(y1);
  ASSERT_FALSE(live_in(x3, kTaskInPlans, kPlans)) << "x3 read Z's move out of Plans";
  ASSERT_TRUE(live_in(y1, kTaskInPlans, kYard)) << "Y read Z's move into Yard";
  ASSERT_TRUE(live_in(x1, kTaskInPlans, kPlans)) << "x1 has not read it";
  move(x1, kTaskInPlans, kXOwn);
  sync(x1);
  sync(y1);
  sync(x3);
  sync(z1);
  expect_ends(kTaskInPlans, {{"x1", kXOwn}, {"x3", kXOwn}}, "X's own move, the newest");
}

// Two members move the task out of Plans at once: one to a project of his own, the other, Z,
// a second later into another shared project. Whichever syncs first, the members of that
// project end alike: one who is a member of it keeps his own move (no member's word takes a
// row out of a private place) and tells the others the task left it, so that it stands only in
// his own project; when he is no member of it, its members hold it there. When X's other device
// reads Z's move before x1 syncs, it takes the task into Zoo for X's account, by a newer word
// than x1's: the account's own log then settles it, and X and Z hold the task in Zoo.
struct TwoMovesCase {
  const char* name;
  const char* mover;   // "x1" or "y1", who moves the task to his own project
  const char* target;  // Z's move: "yard" or "zoo"
  bool mover_syncs_first;
  bool x3_reads_first = false;  // x3 syncs right after Z, before anyone else
};

class TwoMovesTest : public ShareCasesTest, public ::testing::WithParamInterface<TwoMovesCase> {};

TEST_P(TwoMovesTest, TwoMembersMovingATaskAtOnceToAnOwnProjectAndIntoAShareEndAlike) {
  const TwoMovesCase& c = GetParam();
  const bool by_x = std::string(c.mover) == "x1";
  Device& mover = by_x ? x1 : y1;
  const std::string own = by_x ? kXOwn : kYOwn;
  const std::string target = std::string(c.target) == "yard" ? kYard : kZoo;
  move(mover, kTaskInPlans, own);
  move(z1, kTaskInPlans, target);
  ASSERT_TRUE(live_in(mover, kTaskInPlans, own));
  ASSERT_TRUE(live_in(z1, kTaskInPlans, target));
  if (c.mover_syncs_first) sync(mover);
  sync(z1);
  if (c.x3_reads_first) {
    sync(x3);
    ASSERT_TRUE(live_in(x3, kTaskInPlans, target)) << "x3 took Z's move";
  }
  for (Device* d : {&x1, &x3, &y1, &z1}) sync(*d);
  std::map<std::string, std::string> held;
  for (const char* d : by_x ? std::vector{"x1", "x3"} : std::vector{"y1"}) held[d] = own;
  const bool mover_in_target = (by_x && target == kZoo) || (!by_x && target == kYard);
  if (!mover_in_target || c.x3_reads_first)
    for (const SharedPlace& place : shared_places())
      if (place.project == target)
        for (const Holder& seat : place.members) held[seat.name] = target;
  expect_ends(kTaskInPlans, held, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TwoMovesTest,
    ::testing::Values(
        TwoMovesCase{"y1 to his own, Z into Yard; y1 syncs first", "y1", "yard", true},
        TwoMovesCase{"y1 to his own, Z into Yard; Z syncs first", "y1", "yard", false},
        TwoMovesCase{"x1 to his own, Z into Zoo; x1 syncs first", "x1", "zoo", true},
        TwoMovesCase{"x1 to his own, Z into Zoo; Z syncs first", "x1", "zoo", false},
        TwoMovesCase{"x1 to his own, Z into Zoo; Z syncs first, x3 reads it", "x1", "zoo", false,
                     true},
        TwoMovesCase{"x1 to his own, Z into Yard; x1 syncs first", "x1", "yard", true},
        TwoMovesCase{"x1 to his own, Z into Yard; Z syncs first", "x1", "yard", false}),
    [](const ::testing::TestParamInfo<TwoMovesCase>& info) {
      return std::string(info.param.mover) + "_" + info.param.target +
             (info.param.mover_syncs_first ? "_MoverFirst" : "_ZFirst") +
             (info.param.x3_reads_first ? "_X3ReadsFirst" : "");
    });

// Z takes Zoo's task to a project of his own; x3, which has not read that, takes it to the Inbox
// or to X's own project; Z then puts it back into Zoo, a move x1 reads before x3 syncs, and
// renames it. x3 reads Z's move back as a member's word into a place of its own and tells Zoo the
// task left; Z reads that after his rename went. x1 hands Z's move on through X's account, where
// it is newer than x3's move, so x3 puts the task back into Zoo and then reads the rename: made
// before x3's departure, it does not say that Zoo's members hold the task, and x3 sends it in
// again. X's account settles it as in the case above: X and Z hold the task in Zoo.
class MovedBackTest : public ShareCasesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MovedBackTest, AMoveBackIntoAShareAnotherDeviceReadFirstOutlivesAnOlderMoveToAnOwnPlace) {
  const bool to_inbox = GetParam();
  const std::string& task = kTaskInZoo;
  const std::string z_own = "aaaaaaaa-0000-4000-8007-000000000013";
  later(z1, EntityKind::Project, z_own, {{"title", "Z own"}});
  move(z1, task, z_own);
  sync(z1);
  tick(x3);
  ASSERT_OK(x3.with([&](Store& s) {
    return move_task(s, task, to_inbox ? Target::of(TargetKind::Inbox) : Target::project(kXOwn));
  }));
  move(z1, task, kZoo);
  sync(z1);
  sync(x1);
  ASSERT_TRUE(live_in(x1, task, kZoo)) << "x1 read Z's move back";
  edit(z1, task, {{"title", "Feed twice"}});
  sync(x3);
  sync(z1);
  ASSERT_FALSE(live_in(z1, task, kZoo)) << "Z read x3's departure";
  sync(x1);
  sync(x3);
  ASSERT_TRUE(live_in(x3, task, kZoo)) << "x3 read Z's move back from X's account";
  expect_ends(task, {{"x1", kZoo}, {"x3", kZoo}, {"z1", kZoo}},
              to_inbox ? "x3 to the Inbox" : "x3 to X's own project", {"y1"});
}

INSTANTIATE_TEST_SUITE_P(OwnPlaces, MovedBackTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Inbox" : "OwnProject";
                         });

// X leaves Zoo; Z moves Zoo's task into Plans, X's own shared project; X syncs and joins Zoo
// again, or joins again before he syncs. Every member of Plans holds the task live there.
class RejoinTest : public ShareCasesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RejoinTest, AMemberWhoLeftAShareHoldsATaskThatMovedOutOfItMeanwhile) {
  const bool sync_before_rejoin = GetParam();
  tick(x1);
  ASSERT_OK(leave_share(x1.shared(), s3_, options(x1)));
  sync(x3);
  ASSERT_EQ(x3.field(EntityKind::Share, s3_, "state"), "left");
  move(z1, kTaskInZoo, kPlans);
  sync(z1);
  if (sync_before_rejoin) {
    sync(x1);
    sync(x3);
    EXPECT_TRUE(live_in(x1, kTaskInZoo, kPlans)) << "Z's move reached X through Plans";
  }
  tick(z1);
  const std::string again = ASSERT_VALUE(create_invite(z1.shared(), s3_, "Z"));
  join(x1, again, "X");
  sync(x3);
  expect_ends(kTaskInZoo, {{"x1", kPlans}, {"x3", kPlans}, {"y1", kPlans}, {"z1", kPlans}},
              "moved into Plans while X was out");
  EXPECT_EQ(space_of(x1, kZoo), s3_);
  EXPECT_EQ(space_of(x3, kZoo), s3_);
}

INSTANTIATE_TEST_SUITE_P(Orders, RejoinTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "SyncThenRejoin" : "RejoinThenSync";
                         });

// Z moves Zoo's task into Yard, then leaves Yard and, while out, takes the task on: back into
// Zoo, which Y is not in, or to a project of his own. Yard's log holds only z1's own words of
// the task, which z1 passes over when it joins again and reads the log from its start; Y never
// read the move. Once Z has joined again, Y lets the task go from Yard, and it stands where Z's
// move put it.
class MovedWhileOutTest : public ShareCasesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MovedWhileOutTest, ATaskTheMemberMovedOutWhileOutLeavesTheShareHeJoinsAgain) {
  const bool back_to_zoo = GetParam();
  const std::string& task = kTaskInZoo;
  const std::string z_own = "aaaaaaaa-0000-4000-8007-000000000013";
  later(z1, EntityKind::Project, z_own, {{"title", "Z own"}});
  move(z1, task, kYard);
  sync(z1);
  sync(y1);
  ASSERT_TRUE(live_in(y1, task, kYard)) << "Y read Z's move into Yard";
  const std::string yard = space_of(y1, kYard);
  tick(z1);
  ASSERT_OK(leave_share(z1.shared(), yard, options(z1)));
  const std::string target = back_to_zoo ? kZoo : z_own;
  move(z1, task, target);
  sync(z1);
  tick(y1);
  const std::string again = ASSERT_VALUE(create_invite(y1.shared(), yard, "Y"));
  join(z1, again, "Z");
  std::map<std::string, std::string> held = {{"z1", target}};
  if (back_to_zoo) held["x1"] = held["x3"] = kZoo;
  expect_ends(task, held, back_to_zoo ? "back into Zoo" : "to Z's own project");
}

INSTANTIATE_TEST_SUITE_P(Targets, MovedWhileOutTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "BackIntoZoo" : "ToAnOwnProject";
                         });

// Z takes Zoo's task to a project of his own and then deletes Zoo. x3 reads both from Zoo's log
// in one page; x1 reads the project's deletion from X's account first, and the task's departure
// from Zoo after it. Both of X's devices hold the task gone from Zoo.
TEST_F(ShareCasesTest, ADepartureReadAfterItsProjectsDeletionStillTakesTheTask) {
  const std::string z_own = "aaaaaaaa-0000-4000-8007-000000000013";
  later(z1, EntityKind::Project, z_own, {{"title", "Z own"}});
  move(z1, kTaskInZoo, z_own);
  later(z1, EntityKind::Project, kZoo, {{"deleted", 1}});
  sync(z1);
  sync(x3);
  ASSERT_FALSE(live_in(x3, kTaskInZoo, kZoo)) << "x3 read Z's move";
  ASSERT_EQ(x3.field(EntityKind::Project, kZoo, "deleted"), 1) << "x3 read Z's deletion";
  sync(x3);
  sync(x1);
  ASSERT_EQ(x1.field(EntityKind::Project, kZoo, "deleted"), 1);
  expect_ends(kTaskInZoo, {{"z1", z_own}}, "moved out, then its project deleted", {"y1"});
  expect_same_copies({{"x1", &x1}, {"x3", &x3}}, kTaskInZoo, CopyFields::All, "X's copies");
}

// Z takes Zoo's task to a project of his own; x1 reads that and leaves Zoo before x3 read it, so
// x3 never can. X's two devices hold the task alike: while X is out, as his own copy, live in
// Zoo, since no person deleted it; once one of them joined Zoo again, gone from there as Zoo's
// log says.
class LeftBeforeReadTest : public ShareCasesTest,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(LeftBeforeReadTest, TheDevicesOfAMemberWhoLeftHoldItsRowsAlike) {
  const std::string rejoins = GetParam();
  const std::string z_own = "aaaaaaaa-0000-4000-8007-000000000013";
  later(z1, EntityKind::Project, z_own, {{"title", "Z own"}});
  move(z1, kTaskInZoo, z_own);
  sync(z1);
  sync(x1);
  ASSERT_FALSE(live_in(x1, kTaskInZoo, kZoo)) << "x1 read Z's move";
  tick(x1);
  ASSERT_OK(leave_share(x1.shared(), s3_, options(x1)));
  sync(x3);
  ASSERT_EQ(x3.field(EntityKind::Share, s3_, "state"), "left");
  sync(x1);
  if (rejoins.empty()) {
    // Zoo is X's own project now: its members' split does not count.
    settle_until_quiet();
    EXPECT_TRUE(live_in(x1, kTaskInZoo, kZoo));
    EXPECT_TRUE(live_in(x3, kTaskInZoo, kZoo));
    EXPECT_TRUE(live_in(z1, kTaskInZoo, z_own));
  } else {
    tick(z1);
    const std::string again = ASSERT_VALUE(create_invite(z1.shared(), s3_, "Z"));
    join(rejoins == "x1" ? x1 : x3, again, "X");
    expect_ends(kTaskInZoo, {{"z1", z_own}}, rejoins + " joins again", {"y1"});
  }
  expect_same_copies({{"x1", &x1}, {"x3", &x3}}, kTaskInZoo, CopyFields::All, "X's copies");
}

INSTANTIATE_TEST_SUITE_P(Rejoins, LeftBeforeReadTest, ::testing::Values("", "x1", "x3"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           const std::string who = info.param;
                           return who.empty() ? std::string("StaysOut") : who + "JoinsAgain";
                         });

// x3, whose clock runs half a minute behind, leaves Zoo; x1 learns from Zoo's refusal that X is
// out before it reads that leave from X's account; x3 then joins Zoo again. The state x1 took
// from the refusal is older than x3's join, however the two clocks stand: X's devices take part
// in Zoo again and read what Z puts there.
TEST_F(ShareCasesTest, AShareEndedByARefusalYieldsToALaterJoinOfTheAccount) {
  const auto behind = [&](Device& d) {
    tick(d);
    d.clock().set(now_ - 30'000);
  };
  behind(x3);
  ASSERT_OK(leave_share(x3.shared(), s3_, options(x3)));
  sync(x1);
  ASSERT_EQ(x1.field(EntityKind::Share, s3_, "state"), "left") << "Zoo refused x1";
  tick(z1);
  const std::string again = ASSERT_VALUE(create_invite(z1.shared(), s3_, "Z"));
  behind(x3);
  EXPECT_EQ(ASSERT_VALUE(join_share(x3.shared(), again, "X", options(x3))), kZoo);
  const std::string task = "bbbbbbbb-0000-4000-8007-000000000005";
  later(z1, EntityKind::Task, task, {{"title", "Clean"}, {"project_id", kZoo}, {"list", "next"}});
  settle_until_quiet();
  for (Device* d : {&x1, &x3}) {
    EXPECT_EQ(d->field(EntityKind::Share, s3_, "state"), "on");
    EXPECT_TRUE(live_in(*d, task, kZoo));
  }
}

// While X is out of Zoo, x1 moves Plans's task into Zoo, and Z, a second later and before
// reading that, moves it into Yard, which X is not in: Plans's log gives X the newer move away.
// x3 joins Zoo again; x1 leaves it and, before x3 reads that, joins it again, which sends the
// task whole into Zoo. The departure that took the task from X came through Plans, where X still
// is: leaving Zoo does not bring it back, and X holds it nowhere, as Z does (x3's answer in Zoo
// is X's own word, which x1 passes over, and Z's Yard holds it by the newer move).
TEST_F(ShareCasesTest, ADepartureReadThroughAShareStillHeldOutlastsLeavingAnother) {
  tick(x1);
  ASSERT_OK(leave_share(x1.shared(), s3_, options(x1)));
  sync(x3);
  move(x1, kTaskInPlans, kZoo);
  move(z1, kTaskInPlans, kYard);
  sync(x1);
  sync(z1);
  sync(x1);
  sync(x3);
  ASSERT_FALSE(live_in(x1, kTaskInPlans, kZoo)) << "x1 read Z's newer move out of Plans";
  ASSERT_FALSE(live_in(x3, kTaskInPlans, kZoo)) << "x3 read Z's newer move out of Plans";
  tick(z1);
  join(x3, ASSERT_VALUE(create_invite(z1.shared(), s3_, "Z")), "X");
  sync(x1);
  tick(x1);
  ASSERT_OK(leave_share(x1.shared(), s3_, options(x1)));
  EXPECT_FALSE(live_in(x1, kTaskInPlans, kZoo)) << "x1 left Zoo";
  tick(z1);
  join(x1, ASSERT_VALUE(create_invite(z1.shared(), s3_, "Z")), "X");
  expect_ends(kTaskInPlans, {{"y1", kYard}, {"z1", kYard}}, "Z's newer move into Yard");
  expect_same_copies({{"x1", &x1}, {"x3", &x3}}, kTaskInPlans, CopyFields::All, "X's copies");
}

// Where in x1's run its database is copied: between two runs, or once the server answered the
// run's push to the account, its push to Plans or its first pull of Plans.
enum class CopyPoint { BetweenRuns, AccountPush, PlansPush, PlansPull };

// Runs `copy` once, just after the server answered the first request that `when` picks.
class CopyDuringRun final : public HttpTransport {
 public:
  CopyDuringRun(std::function<bool(const HttpRequest&)> when, std::function<void()> copy)
      : when_(std::move(when)), copy_(std::move(copy)) {}
  Result<HttpResponse> send(const HttpRequest& request) override {
    auto reply = inner_->send(request);
    if (copy_ && when_(request)) std::exchange(copy_, nullptr)();
    return reply;
  }
  bool copied() const { return !copy_; }

 private:
  std::function<bool(const HttpRequest&)> when_;
  std::function<void()> copy_;
  std::unique_ptr<HttpTransport> inner_ = make_curl_transport();
};

class PutBackTest : public ShareCasesTest, public ::testing::WithParamInterface<CopyPoint> {
 protected:
  // x1 syncs, its database copied to `to` at the test's point of the run.
  void sync_copying(const std::filesystem::path& to) {
    const CopyPoint point = GetParam();
    if (point == CopyPoint::BetweenRuns) {
      x1.snapshot(to);
      sync(x1);
      return;
    }
    const std::string plans = "space=" + s1_;
    auto agent = std::make_shared<CopyDuringRun>(
        [&](const HttpRequest& r) {
          const bool push = r.method == "POST" && r.url.find("/v1/push") != std::string::npos;
          const bool pull = r.method == "GET" && r.url.find("/v1/pull") != std::string::npos;
          const bool in_plans = r.url.find(plans) != std::string::npos;
          switch (point) {
            case CopyPoint::AccountPush:
              return push && r.url.find("space=") == std::string::npos;
            case CopyPoint::PlansPush:
              return push && in_plans;
            case CopyPoint::PlansPull:
              return pull && in_plans;
            case CopyPoint::BetweenRuns:
              break;
          }
          return false;
        },
        [&] { x1.snapshot(to); });
    tick(x1);
    SyncRunOptions run = options(x1);
    run.agent = agent;
    ASSERT_OK(run_sync(x1.shared(), run));
    ASSERT_TRUE(agent->copied());
  }
};

// x1's database is copied aside while x1 goes on: titles and dates changed on the task, a second
// task moved from Plans to Zoo, edits read from the other devices. The copy is then put back
// and x1 goes on from it, with an edit of its own before it syncs. Every device of X and of the
// members ends with the newest titles and dates, and the moved task in Zoo.
TEST_P(PutBackTest, ADevicePutBackFromAnOlderCopyOfItsDatabaseEndsWithTheNewestFields) {
  const std::filesystem::path copy = server_dir_.path() / "x1-copy.db";
  edit(x1, kTaskInPlans, {{"title", "Paint the hall"}});
  edit(x1, kOtherInPlans, {{"due", "2026-04-02"}});
  sync_copying(copy);
  edit(x1, kTaskInPlans, {{"title", "Paint the hall white"}, {"due", "2026-04-05"}});
  edit(x1, kOtherInPlans, {{"notes", "two coats"}});
  move(x1, kOtherInPlans, kZoo);
  sync(x1);
  edit(y1, kTaskInPlans, {{"notes", "ask Z for brushes"}});
  sync(y1);
  sync(x1);
  sync(x3);
  edit(x3, kTaskInPlans, {{"defer_until", "2026-03-20"}});
  sync(x3);
  sync(z1);
  sync(x1);
  edit(x1, kTaskInPlans, {{"due", "2026-04-09"}});
  sync(x1);

  x1.restore(copy);
  edit(x1, kOtherInPlans, {{"title", "Plaster the hall"}});
  sync(x1);
  const std::map<std::string, std::string> in_plans = {
      {"x1", kPlans}, {"x3", kPlans}, {"y1", kPlans}, {"z1", kPlans}};
  expect_ends(kTaskInPlans, in_plans, "the task x1 changed after its copy");
  for (const Holder& seat : everyone()) {
    Device& d = *seat.device;
    EXPECT_EQ(d.field(EntityKind::Task, kTaskInPlans, "title"), "Paint the hall white")
        << seat.name;
    EXPECT_EQ(d.field(EntityKind::Task, kTaskInPlans, "due"), "2026-04-09") << seat.name;
    EXPECT_EQ(d.field(EntityKind::Task, kTaskInPlans, "defer_until"), "2026-03-20") << seat.name;
    EXPECT_EQ(d.field(EntityKind::Task, kTaskInPlans, "notes"), "ask Z for brushes") << seat.name;
  }
  expect_ends(kOtherInPlans, {{"x1", kZoo}, {"x3", kZoo}, {"z1", kZoo}},
              "the task x1 moved after its copy");
  for (Device* d : {&x1, &x3, &z1}) {
    EXPECT_EQ(d->field(EntityKind::Task, kOtherInPlans, "title"), "Plaster the hall");
    EXPECT_EQ(d->field(EntityKind::Task, kOtherInPlans, "notes"), "two coats");
    EXPECT_EQ(d->field(EntityKind::Task, kOtherInPlans, "due"), "2026-04-02");
  }
}

// x1's clock has moved an hour past its wall time by reading Z's change. Put back from a copy
// made before its next change left, x1 must not stamp a new change with that lost change's clock:
// two values under one clock text never settle.
TEST_F(ShareCasesTest, ADevicePutBackAfterItsClockMovedAheadStampsPastWhatItSent) {
  const std::filesystem::path copy = server_dir_.path() / "x1-copy.db";
  z1.clock().set(now_ + 3'600'000);
  z1.write(EntityKind::Task, kTaskInPlans, {{"notes", "from an hour ahead"}});
  ASSERT_TRUE(run_sync(z1.shared(), options(z1)));
  sync(x1);
  x1.snapshot(copy);
  edit(x1, kTaskInPlans, {{"title", "Lost title"}});
  sync(x1);
  sync(x3);
  sync(y1);

  x1.restore(copy);
  edit(x1, kTaskInPlans, {{"title", "New title"}});
  settle_until_quiet();
  for (const Holder& seat : everyone())
    EXPECT_EQ(seat.device->field(EntityKind::Task, kTaskInPlans, "title"), "New title")
        << seat.name;
}

// y1, the one device of Y, moves a task of its own into Yard and syncs; Z edits it there. y1 is
// then put back from a copy in which the task was still its own, and renames it before it syncs:
// the rename goes to Y's log alone, and the run that follows reads the move back from that log
// and Z's edit from the space. The rename still reaches Z.
TEST_F(ShareCasesTest, ARenameMadeOnAPutBackCopyBeforeItReadsItsOwnMoveReachesTheMembers) {
  const std::string task = "bbbbbbbb-0000-4000-8007-000000000012";
  const std::filesystem::path copy = server_dir_.path() / "y1-copy.db";
  later(y1, EntityKind::Task, task, {{"title", "Rake"}, {"project_id", kYOwn}, {"list", "next"}});
  sync(y1);
  y1.snapshot(copy);
  move(y1, task, kYard);
  sync(y1);
  sync(z1);
  edit(z1, task, {{"notes", "leaves first"}});
  sync(z1);

  y1.restore(copy);
  edit(y1, task, {{"title", "Rake the lawn"}});
  settle_until_quiet();
  for (Device* d : {&y1, &z1}) {
    EXPECT_TRUE(live_in(*d, task, kYard));
    EXPECT_EQ(d->field(EntityKind::Task, task, "title"), "Rake the lawn");
    EXPECT_EQ(d->field(EntityKind::Task, task, "notes"), "leaves first");
  }
}

// Zoo's task has a step. Z, out of Plans, moves the task into Plans; x1, which has not read
// that, takes the task to the Inbox and back into Zoo (a newer word than Z's move), deletes the
// step and then the task; the space stores its push, but its answer is lost. Z reads the two
// deletions while Plans is no share of his, and joins Plans again. X now holds the task in Zoo,
// Z in Plans, both deleted; x1 sends its deletions to Zoo again, and Z reads the step's there
// while its task stands in Plans here, and passes it on to Plans. X reads it from Plans, where
// the task is Zoo's here. A deletion both already hold goes no further: the devices go quiet.
TEST_F(ShareCasesTest, AChangeOfAStepPassedOnToItsTasksOtherShareGoesNoFurtherThanNeeded) {
  const std::string step = "cccccccc-0000-4000-8007-000000000003";
  later(z1, EntityKind::Step, step, {{"task_id", kTaskInZoo}, {"title", "Hay"}});
  settle();
  ASSERT_EQ(x1.field(EntityKind::Step, step, "deleted"), 0) << "X holds the step";
  tick(z1);
  ASSERT_OK(leave_share(z1.shared(), s1_, options(z1)));
  move(z1, kTaskInZoo, kPlans);
  sync(z1);

  tick(x1);
  ASSERT_OK(
      x1.with([](Store& s) { return move_task(s, kTaskInZoo, Target::of(TargetKind::Inbox)); }));
  move(x1, kTaskInZoo, kZoo);
  tick(x1);
  ASSERT_OK(x1.with([&](Store& s) { return delete_step(s, step); }));
  tick(x1);
  ASSERT_OK(x1.with([](Store& s) { return delete_task(s, kTaskInZoo); }));
  fault({{"path", "/v1/push"}, {"kind", "status"}, {"scope", "space"}, {"after_handler", true}});
  tick(x1);
  EXPECT_FALSE(run_sync(x1.shared(), options(x1))) << "the answer to the push to Zoo is lost";
  server().faults().clear();

  sync(z1);
  ASSERT_EQ(z1.field(EntityKind::Task, kTaskInZoo, "deleted"), 1) << "Z read X's deletion";
  tick(x1);
  join(z1, ASSERT_VALUE(create_invite(x1.shared(), s1_, "X")), "Z");
  settle_until_quiet();
  for (Device* d : {&x1, &x3, &z1}) {
    EXPECT_EQ(d->field(EntityKind::Step, step, "deleted"), 1);
    EXPECT_EQ(d->field(EntityKind::Task, kTaskInZoo, "deleted"), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(CopyPoints, PutBackTest,
                         ::testing::Values(CopyPoint::BetweenRuns, CopyPoint::AccountPush,
                                           CopyPoint::PlansPush, CopyPoint::PlansPull),
                         [](const ::testing::TestParamInfo<CopyPoint>& info) {
                           switch (info.param) {
                             case CopyPoint::BetweenRuns:
                               return "BetweenRuns";
                             case CopyPoint::AccountPush:
                               return "AfterItsAccountPush";
                             case CopyPoint::PlansPush:
                               return "AfterItsPushToPlans";
                             case CopyPoint::PlansPull:
                               return "AfterItsPullOfPlans";
                           }
                           return "";
                         });

}  // namespace
}  // namespace brindo::testing
