// A row of a shared project moves only on the word of those who hold it, and every return
// reaches every member: a member's change never pulls a private row into a space, a member of
// one project never takes a row out of another, a departure sent by an earlier build is never
// taken for a deletion, and a return after a failed pass or a lost reply reaches every member.

#include "core/base/base64.h"
#include "core/store/remote_change.h"
#include "moves_fixture.h"
#include "sync/envelope.h"
#include "sync/outgoing_changes.h"
#include "sync/payload_records.h"
#include "sync/share_lookup.h"
#include "sync/sync_client.h"

namespace brindo::testing {
namespace {

inline const std::string kPrivateStep = "cccccccc-0000-4000-8000-0000000000a1";

class MoveWordTest : public MovesTest {
 protected:
  void SetUp() override {
    MovesTest::SetUp();
    garden = space_of_project(a1);
    shed = b1.with([](Store& s) { return active_share_of_project(s, kShed).value().value_or(""); });
    garden_key = b1.with([&](Store& s) { return space_key_of_share(s, garden).value(); });
  }

  // A clock of a peer's device, a second after anything before.
  std::string fresh(const std::string& device) {
    now_ += 1000;
    const std::string digits = std::to_string(now_);
    return std::string(13 - digits.size(), '0') + digits + "-00000-" + device;
  }
  // Pushes `changes` to Garden's space as a device of the account of `code`.
  void push_garden(const std::string& code, const std::string& device,
                   const std::vector<RemoteChange>& changes) {
    SyncClient client = sync_client(url(), parse_sync_code(code).value(), device);
    EXPECT_EQ(push_space(client, garden, seal_changes(garden_key, changes).value()).value(),
              SpacePushOutcome::Stored);
  }
  // Every change batch Garden's space holds, as text, in the log's order.
  std::vector<std::string> garden_batches() {
    SyncClient client = sync_client(url(), parse_sync_code(bob).value(), "0000000f");
    std::vector<std::string> batches;
    std::int64_t after = 0;
    for (;;) {
      const SpacePull page = pull_space(client, garden, after).value();
      if (page.reply.blobs.empty()) return batches;
      for (const PullItem& item : page.reply.blobs) {
        after = std::max(after, item.seq);
        const auto opened = open_envelope(garden_key, base64_decode(item.blob).value());
        if (opened && is_change_batch(*opened))
          batches.emplace_back(opened->begin(), opened->end());
      }
    }
  }
  std::string garden_text() {
    std::string text;
    for (const std::string& batch : garden_batches()) text += batch;
    return text;
  }
  // A row's "deleted" as a member that knows only the plain records reads it from Garden's
  // space: the value under the greatest clock, a departure counting as 1.
  Json plain_deleted(const std::string& entity, const std::string& id) {
    std::string newest;
    Json value;
    for (const std::string& batch : garden_batches()) {
      const std::vector<RemoteChange> changes = read_remote_changes(batch).value();
      for (const RemoteChange& c : changes)
        if (c.e == entity && c.i == id && (c.f == "deleted" || c.f == kOutField) && c.h > newest) {
          newest = c.h;
          value = c.f == kOutField ? Json(1) : c.v;
        }
    }
    return value;
  }

  std::string garden, shed;
  SyncKey garden_key{};
};

// The owner takes a task out of the shared project, to a private project or the Inbox, and
// writes on it; a member then sends the task's place in the project under a newer clock, alone
// or with the task's "deleted" = 0 as a return would.
TEST_F(MoveWordTest, AMembersWordNeverPullsAPrivateTaskIntoTheSpace) {
  struct Round {
    Json place;
    bool with_deleted;
    std::string pin;
  };
  for (const auto& [place, with_deleted, pin] :
       {Round{kOtherProject, false, "PIN 1234"}, Round{nullptr, false, "PIN 5678"},
        Round{kOtherProject, true, "PIN 9012"}}) {
    SCOPED_TRACE(pin);
    later(a1, EntityKind::Task, kInTask, {{"project_id", place}});
    settle();
    later(a1, EntityKind::Task, kInTask, {{"notes", "private notes " + pin}});
    later(a2, EntityKind::Step, kPrivateStep,
          {{"task_id", kInTask}, {"title", pin}, {"deleted", 0}});
    settle();
    const std::string h = fresh("0000000b");
    std::vector<RemoteChange> word = {{h, "0000000b", "task", kInTask, "project_id", kProject}};
    if (with_deleted) word.push_back({h + ".2", "0000000b", "task", kInTask, "deleted", 0});
    push_garden(bob, "0000000b", word);
    settle();
    for (Device* d : {&a1, &a2}) {
      EXPECT_EQ(d->field(EntityKind::Task, kInTask, "project_id"), place);
      EXPECT_EQ(d->field(EntityKind::Task, kInTask, "deleted"), 0);
    }
    // A place alone is no return: the members keep the task gone, as its holder left it. (With
    // its "deleted" 0 they may show the copy they held, as any member's row they can write.)
    if (!with_deleted) {
      for (Device* d : {&b1, &c1}) EXPECT_EQ(d->field(EntityKind::Task, kInTask, "deleted"), 1);
    }
    // Nothing written after it left reaches the space or its members.
    EXPECT_EQ(garden_text().find(pin), std::string::npos);
    for (Device* d : {&b1, &c1}) EXPECT_NE(d->field(EntityKind::Step, kPrivateStep, "title"), pin);
    for (Device* d : {&b1, &c1})
      EXPECT_NE(d->field(EntityKind::Task, kInTask, "notes"), "private notes " + pin);
    // Back into the project by its holder, for the next round.
    later(a1, EntityKind::Task, kInTask, {{"project_id", kProject}});
    settle();
    expect_task(kInTask, kProject, {&a1, &a2, &b1, &c1}, {}, "back by its holder");
    EXPECT_EQ(c1.field(EntityKind::Task, kInTask, "notes"), "private notes " + pin);
    // What was written while it was out goes with it once its holder puts it back.
    later(a1, EntityKind::Step, kPrivateStep, {{"deleted", 1}});
    settle();
  }
}

// Alice is no member of "Shed", yet knows the id of its task; Carol is a member of both.
TEST_F(MoveWordTest, AMemberOfOneProjectNeverTakesATaskOutOfAnother) {
  const std::string h = fresh("0000000a");
  push_garden(alice, "0000000e",
              {{h, "0000000e", "task", kShedTask, "project_id", kProject},
               {h + ".2", "0000000e", "task", kShedTask, "deleted", 0},
               {h, "0000000e", "step", kShedStep, "title", "Taken"}});
  settle();
  expect_task(kShedTask, kShed, {&b1, &c1}, {}, "stays in Shed");
  expect_field({&b1, &c1}, EntityKind::Step, kShedStep, "deleted", 0, "its step stays");
  expect_field({&b1, &c1}, EntityKind::Step, kShedStep, "title", "Buy oil", "its step stays");
  for (Device* d : {&a1, &a2})
    EXPECT_NE(d->field(EntityKind::Task, kShedTask, "title"), "Oil hinges");
  EXPECT_EQ(garden_text().find("Oil hinges"), std::string::npos);

  // Its holder moves it, and every member of both ends with it in Garden.
  later(b1, EntityKind::Task, kShedTask, {{"project_id", kProject}});
  settle();
  expect_task(kShedTask, kProject, {&a1, &a2, &b1, &c1}, {}, "moved by Bob");
  expect_field({&a1, &a2, &b1, &c1}, EntityKind::Step, kShedStep, "deleted", 0, "its step");
  // Alice's word, kept until then, now counts as an edit by a member of Garden.
  expect_field({&a1, &a2, &b1, &c1}, EntityKind::Step, kShedStep, "title", "Taken", "its step");
}

// A device of Alice's on an earlier build takes the task out (the account hears of the move,
// the space of an unmarked departure); an updated device puts it back.
TEST_F(MoveWordTest, AnEarlierBuildsDepartureIsNoDeletion) {
  const std::string alice_person = person_id(parse_sync_code(alice).value());
  SyncClient old_device = sync_client(url(), parse_sync_code(alice).value(), "0000000e");
  const SyncKey secret = parse_sync_code(alice).value();
  const std::vector<RemoteChange> moved = {
      {fresh("0000000e"), "0000000e", "task", kInTask, "project_id", kOtherProject}};
  ASSERT_TRUE(push_account(old_device, seal_changes(secret, moved).value()));
  push_garden(alice, "0000000e",
              {{fresh("0000000e"), "0000000e", "task", kInTask, "_out", alice_person},
               {fresh("0000000e"), "0000000e", "step", kStep, "_out", alice_person}});
  settle();
  expect_task(kInTask, kProject, {}, {&a1, &a2, &b1, &c1}, "out on the earlier build");

  later(a2, EntityKind::Task, kInTask, {{"project_id", kProject}});
  settle();
  expect_task(kInTask, kProject, {&a1, &a2, &b1, &c1}, {}, "back on the updated device");
  expect_field({&a1, &a2, &b1, &c1}, EntityKind::Step, kStep, "deleted", 0, "its step");
}

// The device that put the task back heard that its departure reached the space only in part:
// the pass that would send it failed, or the space stored it and the reply was lost.
TEST_F(MoveWordTest, AReturnAfterAFailedPassOrALostReplyReachesEveryMember) {
  // a1 takes the task out and is switched off; a2 pulls the move, its second pass fails, and
  // the person puts the task back there.
  later(a1, EntityKind::Task, kInTask, {{"project_id", kOtherProject}});
  later(a1, EntityKind::Task, kInTask, {{"notes", "written in the drawer"}});
  tick(a1);
  spaced(a1);
  settle({&b1, &c1});
  fault({{"path", "/v1/push"}, {"kind", "status"}, {"scope", "space"}, {"status", 500}});
  tick(a2);
  EXPECT_FALSE(run_sync(a2.shared(), with_space_steps(options(a2))));
  later(a2, EntityKind::Task, kInTask, {{"project_id", kProject}});
  // Whoever puts it back sends it whole with its step, so that a member that knows only the
  // plain records has both again, before any other member answers.
  settle({&a2});
  EXPECT_EQ(plain_deleted("task", kInTask), 0) << "back after a failed pass";
  EXPECT_EQ(plain_deleted("step", kStep), 0) << "back after a failed pass";
  settle({&a2, &b1, &c1});
  expect_task(kInTask, kProject, {&a2, &b1, &c1}, {}, "back after a failed pass");
  // Whoever puts it back sends it whole, also what was written elsewhere while it was out.
  expect_field({&b1, &c1}, EntityKind::Task, kInTask, "notes", "written in the drawer", "whole");
  settle();
  expect_task(kInTask, kProject, {&a1, &a2, &b1, &c1}, {}, "and once a1 syncs");
  expect_field({&a1, &a2, &b1, &c1}, EntityKind::Step, kStep, "deleted", 0, "its step");

  // Out again; the space stores the departure but the reply is lost; back before a good run.
  later(a1, EntityKind::Task, kInTask, {{"project_id", kOtherProject}});
  later(a1, EntityKind::Task, kInTask, {{"notes", "written while out"}});
  fault({{"path", "/v1/push"},
         {"kind", "status"},
         {"scope", "space"},
         {"status", 500},
         {"after_handler", true}});
  tick(a1);
  EXPECT_FALSE(run_sync(a1.shared(), with_space_steps(options(a1))));
  settle({&b1, &c1});
  expect_task(kInTask, kProject, {}, {&b1, &c1}, "the stored departure");
  later(a1, EntityKind::Task, kInTask, {{"project_id", kProject}});
  settle({&a1});
  EXPECT_EQ(plain_deleted("task", kInTask), 0) << "back after a lost reply";
  EXPECT_EQ(plain_deleted("step", kStep), 0) << "back after a lost reply";
  settle();
  expect_task(kInTask, kProject, {&a1, &a2, &b1, &c1}, {}, "back after a lost reply");
  expect_field({&a1, &a2, &b1, &c1}, EntityKind::Step, kStep, "deleted", 0, "its step");
  expect_field({&b1, &c1}, EntityKind::Task, kInTask, "notes", "written while out", "sent whole");
}

// The project's own place is part of its tasks' and members' places: a shared project deleted
// and then restored comes back whole for every member, its tasks, steps and members included.
TEST_F(MoveWordTest, ASharedProjectDeletedAndRestoredComesBackWholeForEveryMember) {
  const auto member_ids = a1.with([](Store& s) {
    return s.conn
        .query_column<std::string>("SELECT id FROM members WHERE project_id = ?1", {kProject})
        .value();
  });
  ASSERT_FALSE(member_ids.empty());
  later(a1, EntityKind::Project, kProject, {{"deleted", 1}});
  settle();
  expect_task(kInTask, kProject, {}, {&b1, &c1}, "project deleted");
  later(a1, EntityKind::Project, kProject, {{"deleted", 0}});
  settle();
  expect_task(kInTask, kProject, {&a1, &a2, &b1, &c1}, {}, "project restored");
  expect_field({&a1, &a2, &b1, &c1}, EntityKind::Step, kStep, "deleted", 0, "its step");
  for (const std::string& id : member_ids)
    expect_field({&a1, &a2, &b1, &c1}, EntityKind::Member, id, "deleted", 0, "its members");
}

}  // namespace
}  // namespace brindo::testing
