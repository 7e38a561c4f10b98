// A file goes where its row goes: when a task with a file moves on to another shared project,
// every member who ends up holding the task there gets the file too, whoever sends it.
//
// Three shared projects: Alice's Garden (Alice, Bob, Carol), Bob's Shed (Bob, Carol) and
// Alice's Attic (Alice, Carol). Alice is not in Shed and Bob is not in Attic.

#include "core/model/move_task.h"
#include "moves_fixture.h"
#include "support/file_text.h"

namespace brindo::testing {
namespace {

inline const std::string kAttic = "aaaaaaaa-0000-4000-8000-000000000005";

class FilesFollowRowsTest : public MovesTest {
 protected:
  void SetUp() override {
    MovesTest::SetUp();
    a1.write(EntityKind::Project, kAttic, {{"title", "Attic"}});
    auto link = create_share(a1.shared(), kAttic, "Alice", options(a1), share_keys);
    ASSERT_TRUE(link) << link.error().full();
    join(c1, *link, "Carol");
    settle();
  }

  void move(Device& d, const std::string& task, const std::string& project) {
    tick(d);
    ASSERT_OK(d.with([&](Store& s) { return move_task(s, task, Target::project(project)); }));
  }
  std::string attach(Device& d, const std::string& content) { return attach(d, kInTask, content); }
  std::string attach(Device& d, const std::string& task, const std::string& content) {
    tick(d);
    return attach_file(d, scratch_.path(), "notes.txt", content, task);
  }
  void sync(Device& d) {
    tick(d);
    spaced(d);
  }
  // The file's row is live on `devices`, with its file whole beside it.
  void expect_file(const std::vector<Device*>& devices, const std::string& id,
                   const std::string& content, const std::string& what) {
    for (Device* d : devices) {
      EXPECT_EQ(d->field(EntityKind::Attachment, id, "deleted"), 0) << what;
      const auto path = d->with([&](Store& s) { return attachment_path(s, d->files(), id); });
      ASSERT_TRUE(path) << path.error().full();
      EXPECT_EQ(read_file(*path), content) << what;
    }
  }

  std::string space_of(Device& d, const std::string& project) {
    return d.with(
        [&](Store& s) { return active_share_of_project(s, project).value().value_or(""); });
  }

  TempDir scratch_;
};

// Alice adds a file to Garden's task and takes the task to Attic; Carol, who has not read that,
// takes it from Garden to Shed. Carol's move is the newer: Bob and Carol hold the task in Shed,
// and the file with it. Bob reads Shed's page, where the task and its file come, before
// Garden's, where it leaves: the task waits there for its departure from Garden, and its file
// with it.
TEST_F(FilesFollowRowsTest, AFileAddedBeforeItsTaskMovedOnReachesTheMembersWhereTheTaskEnds) {
  ASSERT_LT(space_of(b1, kShed), space_of(b1, kProject)) << "Bob reads Shed first";
  const std::string file = attach(a1, "sketch of the beds");
  move(a1, kInTask, kAttic);
  sync(a1);
  move(c1, kInTask, kShed);
  sync(c1);
  sync(b1);
  settle_until_quiet();
  expect_task(kInTask, kShed, {&b1, &c1}, {}, "in Shed for its members");
  expect_file({&b1, &c1, &a1, &a2}, file, "sketch of the beds", "the file beside its row");
}

// The same, but Carol read the file's row first: she reads Attic's page, where the task comes
// with its file, before Garden's, where it leaves, and the file waits with the task. She then
// takes the task on to Shed, where Bob gets it, with the file.
TEST_F(FilesFollowRowsTest, AFileWhoseRowWasReadFirstReachesTheMembersWhereTheTaskEnds) {
  ASSERT_LT(space_of(c1, kAttic), space_of(c1, kProject)) << "Carol reads Attic first";
  const std::string file = attach(a1, "sketch of the beds");
  move(a1, kInTask, kAttic);
  sync(a1);
  sync(c1);
  EXPECT_EQ(c1.field(EntityKind::Attachment, file, "deleted"), 0);
  move(c1, kInTask, kShed);
  settle_until_quiet();
  expect_task(kInTask, kShed, {&b1, &c1}, {}, "in Shed for its members");
  expect_file({&b1, &c1, &a1, &a2}, file, "sketch of the beds", "the file beside its row");
}

// Bob takes Garden's task to his own project; Alice, who has not read that, adds a file to it in
// Garden, where it goes. Bob's copy passes over the file and its row, as the task is his own
// there. When he puts the task back into Garden, Alice sends the row again, and the file with it,
// though Garden had it once.
TEST_F(FilesFollowRowsTest, AFileSentBeforeAMemberTookItsTaskAwayGoesAgainWhenTheTaskComesBack) {
  move(b1, kInTask, kBobsOwn);
  sync(b1);
  const std::string file = attach(a1, "sketch of the beds");
  sync(a1);
  settle_until_quiet();
  move(b1, kInTask, kProject);
  settle_until_quiet();
  expect_task(kInTask, kProject, {&a1, &a2, &b1, &c1}, {}, "back in Garden");
  expect_file({&a1, &a2, &b1, &c1}, file, "sketch of the beds", "the file beside its row");
}

// Carol leaves Shed and takes Attic's task there, to a project now of hers alone; Alice, who
// has not read that, adds a file to the task in Attic. Carol's copy takes the file's row under
// the task, and the file from Attic's page with it, though the task stands in no active share of
// hers: she is the only one who can bring the file to Shed, where Alice is no member. She joins
// Shed again and the task enters it, file and all.
TEST_F(FilesFollowRowsTest, AFileReadWhereItsTaskStandsInAnEndedShareComesAlongWhenItIsJoined) {
  const std::string task = "bbbbbbbb-0000-4000-8000-000000000007";
  later(a1, EntityKind::Task, task, {{"title", "Sort boxes"}, {"project_id", kAttic}});
  settle();
  const std::string shed = space_of(b1, kShed);
  tick(c1);
  ASSERT_OK(leave_share(c1.shared(), shed, options(c1)));
  move(c1, task, kShed);
  const std::string file = attach(a1, task, "list of boxes");
  sync(a1);
  sync(c1);
  expect_file({&c1}, file, "list of boxes", "Carol's copy beside its row");
  tick(b1);
  auto invite = create_invite(b1.shared(), shed, "Bob", nullptr, share_keys);
  ASSERT_TRUE(invite) << invite.error().full();
  tick(c1);
  join(c1, *invite, "Carol");
  settle_until_quiet();
  expect_task(task, kShed, {&b1, &c1}, {}, "in Shed for its members");
  expect_file({&b1, &c1}, file, "list of boxes", "the file beside its row");
}

}  // namespace
}  // namespace brindo::testing
