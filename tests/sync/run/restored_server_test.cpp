// A sync server whose database is put back from an older copy: the devices whose place in a
// log lies past what the copy holds say so, read the log again from there and send what they
// hold again, so that every device, and one that comes later, ends with everything.

#include <fstream>
#include <map>

#include "core/attach/attachments.h"
#include "share_fixture.h"
#include "support/file_text.h"

namespace brindo::testing {
namespace {

const std::string kOne = "11111111-0000-4000-8000-000000000001";
const std::string kTwo = "11111111-0000-4000-8000-000000000002";
const std::string kThree = "11111111-0000-4000-8000-000000000003";
const std::string kFour = "11111111-0000-4000-8000-000000000004";

// What the tests of a server put back from a copy (copy_server, put_back_server) share.
template <class Base>
class Restoring : public Base {
 protected:
  // One failed pull of the account's log ("account") or of a space's ("space").
  void fail_next_pull(const char* scope) {
    this->fault(Json{{"path", "/v1/pull"}, {"kind", "status"}, {"scope", scope}, {"status", 500}});
  }
  // The titles of the live tasks of `project` ("" for every task), by id.
  static std::map<std::string, std::string> titles(Device& d, const std::string& project = "") {
    return d.with([&](Store& s) {
      std::map<std::string, std::string> out;
      const auto rows =
          s.conn
              .query_rows(
                  "SELECT id, title FROM tasks WHERE deleted = 0 AND (?1 = '' OR project_id = ?1)",
                  {project},
                  [](const Statement& r) -> Result<std::pair<std::string, std::string>> {
                    return std::pair(r.get<std::string>(0).value(), r.get<std::string>(1).value());
                  })
              .value();
      for (const auto& [id, title] : rows) out[id] = title;
      return out;
    });
  }
};

class RestoredServerTest : public Restoring<SyncRunTest> {
 protected:
  void SetUp() override {
    SyncRunTest::SetUp();
    code = pair(a, b);
    c.enable(url(), code);
    c.synced();
  }
  // A, B, C and a device that joins the account now all hold exactly these live tasks.
  void expect_everyone_holds(const std::map<std::string, std::string>& all) {
    Device later;
    later.enable(url(), code);
    later.synced();
    for (Device* d : {&a, &b, &c, &later}) EXPECT_EQ(titles(*d), all);
  }
  std::string attach(Device& d, const std::string& task, const std::string& content) {
    const std::filesystem::path source = scratch_ / "plan.txt";
    write_file(source, content);
    return d.with([&](Store& s) {
      const std::filesystem::path sources[] = {source};
      return attach_files(s, d.files(), task, sources).value().front();
    });
  }

  Device a, b, c;
  std::string code;
  TempDir scratch_;
};

TEST_F(RestoredServerTest, EveryDeviceEndsWithEverythingAnyDeviceHeld) {
  a.write(EntityKind::Task, kOne, {{"title", "one"}});
  a.synced();
  b.synced();
  c.synced();
  copy_server();

  // After the copy: A edits, adds a task and a file; B takes them and adds a task of its own.
  a.write(EntityKind::Task, kOne, {{"title", "one, edited"}});
  a.write(EntityKind::Task, kTwo, {{"title", "two"}});
  const std::string file = attach(a, kTwo, "the plan");
  a.synced();
  b.synced();
  b.write(EntityKind::Task, kThree, {{"title", "three"}});
  b.synced();

  put_back_server();
  // C read nothing the copy lacks: it goes on as before, and its push takes a seq the server
  // had given another blob before.
  c.write(EntityKind::Task, kFour, {{"title", "four"}});
  const SyncReport at_c = c.synced();
  EXPECT_TRUE(at_c.lost.empty());

  const SyncReport at_a = a.synced();
  ASSERT_EQ(at_a.lost.size(), 1u);
  EXPECT_TRUE(
      at_a.lost[0].starts_with("The sync server has lost part of the account's log: it "
                               "holds it up to "))
      << at_a.lost[0];
  EXPECT_EQ(b.synced().lost.size(), 1u);
  for (Device* d : {&c, &a, &b, &c}) EXPECT_TRUE(d->synced().lost.empty());

  const std::map<std::string, std::string> all = {
      {kOne, "one, edited"}, {kTwo, "two"}, {kThree, "three"}, {kFour, "four"}};
  Device later;
  later.enable(url(), code);
  later.synced();
  for (Device* d : {&a, &b, &c, &later}) {
    EXPECT_EQ(titles(*d), all);
    EXPECT_EQ(
        read_file(d->with([&](Store& s) { return attachment_path(s, d->files(), file).value(); })),
        "the plan");
  }
}

TEST_F(RestoredServerTest, ARestartThatLostNothingSendsNothingAgain) {
  a.write(EntityKind::Task, kOne, {{"title", "one"}});
  a.synced();
  b.synced();
  restart_server([](const std::filesystem::path&) {});
  // A pushes before it pulls: into the new opening, past where the old one ended.
  a.write(EntityKind::Task, kTwo, {{"title", "two"}});
  const SyncReport at_a = a.synced();
  EXPECT_TRUE(at_a.lost.empty());
  EXPECT_EQ(at_a.sent, 3u);  // kTwo's created_at, title and deleted, and nothing more
  const SyncReport at_b = b.synced();
  EXPECT_TRUE(at_b.lost.empty());
  EXPECT_EQ(at_b.received, 3u);
  EXPECT_EQ(a.synced().sent, 0u);
}

TEST_F(RestoredServerTest, AnAccountTheServerLostWholeIsAnnouncedAgain) {
  a.write(EntityKind::Task, kOne, {{"title", "one"}});
  a.synced();
  b.synced();
  restart_server([&](const std::filesystem::path& db) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(db.string() + suffix);
  });

  // A fresh database: the account is unknown there. A device that read it before says so,
  // announces the account again and sends its log again.
  const SyncReport at_b = b.synced();
  EXPECT_EQ(at_b.lost.size(), 1u);
  Device later;
  later.enable(url(), code);
  later.synced();
  EXPECT_EQ(titles(later), (std::map<std::string, std::string>{{kOne, "one"}}));
}

TEST_F(RestoredServerTest, APushAcknowledgedUnderAnOpeningNotYetReadIsSentAgainAfterAPutBack) {
  a.write(EntityKind::Task, kOne, {{"title", "one"}});
  for (Device* d : {&a, &b, &c}) d->synced();
  copy_server();
  // A's push goes to the opening the restart began, which A has not read under: its pull fails.
  a.write(EntityKind::Task, kTwo, {{"title", "two"}});
  fail_next_pull("account");
  ASSERT_FALSE(a.sync());
  EXPECT_EQ(a.unsynced(), 0);

  put_back_server();  // to a copy taken before that push
  const SyncReport at_a = a.synced();
  ASSERT_EQ(at_a.lost.size(), 1u);
  for (Device* d : {&b, &c, &a, &b}) EXPECT_TRUE(d->synced().lost.empty());
  expect_everyone_holds({{kOne, "one"}, {kTwo, "two"}});
}

TEST_F(RestoredServerTest, ARestartAfterAFailedPullLosesNothingAndSendsNothingAgain) {
  a.write(EntityKind::Task, kOne, {{"title", "one"}});
  for (Device* d : {&a, &b, &c}) d->synced();
  restart_server([](const std::filesystem::path&) {});
  // A's push goes to the opening the restart began, its pull fails, and the server restarts
  // again before A pulls: the log lost nothing.
  a.write(EntityKind::Task, kTwo, {{"title", "two"}});
  fail_next_pull("account");
  ASSERT_FALSE(a.sync());
  restart_server([](const std::filesystem::path&) {});

  const SyncReport at_a = a.synced();
  EXPECT_TRUE(at_a.lost.empty());
  EXPECT_EQ(at_a.sent, 0u);
  const SyncReport at_b = b.synced();
  EXPECT_TRUE(at_b.lost.empty());
  EXPECT_EQ(at_b.received, 3u);  // kTwo alone
  for (Device* d : {&c, &a}) EXPECT_TRUE(d->synced().lost.empty());
  expect_everyone_holds({{kOne, "one"}, {kTwo, "two"}});
}

TEST_F(RestoredServerTest, APutBackToACopyOlderThanAnEarlierPutBackLosesNothing) {
  a.write(EntityKind::Task, kOne, {{"title", "one"}});
  for (Device* d : {&a, &b, &c}) d->synced();
  copy_server("early.db");
  // The log grows well past where the devices stand after the first put-back.
  for (int n = 1; n <= 6; ++n) {
    a.write(EntityKind::Task, kTwo, {{"title", "two, take " + std::to_string(n)}});
    a.synced();
  }
  b.synced();
  c.synced();
  copy_server("late.db");

  put_back_server("early.db");
  for (Device* d : {&a, &b, &c}) EXPECT_EQ(d->synced().lost.size(), 1u);
  // Acknowledged between the two put-backs.
  a.write(EntityKind::Task, kThree, {{"title", "three"}});
  a.synced();
  b.write(EntityKind::Task, kFour, {{"title", "four"}});
  b.synced();

  // The later copy knows the opening it was taken under, not the one the first put-back began.
  put_back_server("late.db");
  for (Device* d : {&a, &b, &c}) EXPECT_EQ(d->synced().lost.size(), 1u);
  for (Device* d : {&a, &b, &c, &a}) EXPECT_TRUE(d->synced().lost.empty());
  expect_everyone_holds({{kOne, "one"}, {kTwo, "two, take 6"}, {kThree, "three"}, {kFour, "four"}});
}

class RestoredSpaceTest : public Restoring<ShareTest> {};

TEST_F(RestoredSpaceTest, ADepartureSentBeforeAFailedPullIsSentAgainAfterAPutBack) {
  join(b1, share());
  spaced(a1);
  spaced(b1);
  copy_server();
  // Bob deletes a task of the project. Its departure goes to the space under the opening the
  // restart began, which Bob has not read the space under: his pull of the space fails. (The
  // account sends everything again after the put-back; a departure goes to the space alone.)
  b1.clock().advance(1000);
  b1.write(EntityKind::Task, kInTask, {{"deleted", 1}});
  fail_next_pull("space");
  ASSERT_FALSE(run_sync(b1.shared(), with_space_steps(options(b1))));

  put_back_server();  // to a copy taken before that push
  for (Device* d : {&b1, &a1, &a2, &b1, &a1}) spaced(*d);
  for (Device* d : {&a1, &a2, &b1}) EXPECT_EQ(d->field(EntityKind::Task, kInTask, "deleted"), 1);
}

TEST_F(RestoredSpaceTest, ARestartAfterAFailedPullOfTheSpaceSendsNothingAgain) {
  join(b1, share());
  spaced(a1);
  spaced(b1);
  restart_server([](const std::filesystem::path&) {});
  b1.clock().advance(1000);
  b1.write(EntityKind::Task, kInTask, {{"title", "Dig deeper"}});
  fail_next_pull("space");
  ASSERT_FALSE(run_sync(b1.shared(), with_space_steps(options(b1))));
  restart_server([](const std::filesystem::path&) {});

  for (Device* d : {&b1, &a1, &a2, &b1}) EXPECT_TRUE(spaced(*d).lost.empty());
  for (Device* d : {&a1, &a2, &b1})
    EXPECT_EQ(d->field(EntityKind::Task, kInTask, "title"), "Dig deeper");
}

TEST_F(RestoredSpaceTest, EveryMemberAndANewOneEndWithTheWholeProject) {
  const std::string weed = "bbbbbbbb-0000-4000-8000-0000000000a1";
  const std::string water = "bbbbbbbb-0000-4000-8000-0000000000a2";
  const std::string mulch = "bbbbbbbb-0000-4000-8000-0000000000a3";
  a1.write(EntityKind::Task, weed, {{"title", "Weed"}, {"project_id", kProject}});
  join(b1, share());
  spaced(a1);
  ASSERT_EQ(b1.field(EntityKind::Task, weed, "title"), "Weed");
  copy_server();

  // After the copy: Alice renames a task and deletes another, Bob adds one.
  a1.write(EntityKind::Task, kInTask, {{"title", "Dig deep beds"}});
  a1.write(EntityKind::Task, weed, {{"deleted", 1}});
  spaced(a1);
  b1.write(EntityKind::Task, water, {{"title", "Water"}, {"project_id", kProject}});
  spaced(b1);
  spaced(a1);

  put_back_server();
  b1.write(EntityKind::Task, mulch, {{"title", "Mulch"}, {"project_id", kProject}});
  const SyncReport at_b = spaced(b1);
  EXPECT_EQ(at_b.lost.size(), 2u);  // the account's log and the project's
  EXPECT_EQ(spaced(a1).lost.size(), 2u);
  for (Device* d : {&b1, &a1, &b1}) EXPECT_TRUE(spaced(*d).lost.empty());

  const std::map<std::string, std::string> project = {
      {kInTask, "Dig deep beds"}, {water, "Water"}, {mulch, "Mulch"}};
  Device carol;
  carol.enable(url());
  carol.synced();
  join(carol, share(), "Carol");
  for (Device* d : {&a1, &b1, &carol}) EXPECT_EQ(titles(*d, kProject), project);
}

}  // namespace
}  // namespace brindo::testing
