// What a member sends into a space is checked on every other member's device: crafted batches
// sealed with the space key, pushed by Bob, pulled by Alice.

#include "core/model/update_task.h"
#include "share_fixture.h"
#include "support/sync_test_keys.h"
#include "sync/envelope.h"
#include "sync/payload_records.h"
#include "sync/sync_client.h"

namespace brindo::testing {
namespace {

class SpaceGateTest : public ShareTest {
 protected:
  void SetUp() override {
    ShareTest::SetUp();
    join(b1, share());
    space = space_of_project(a1);
    key = b1.with([&](Store& s) { return space_key_of_share(s, space).value(); });
  }

  // Bob's account pushes `payload` into the space as a device of its own.
  std::int64_t push(const Bytes& sealed, bool as_file = false) {
    SyncClient client = sync_client(url(), parse_sync_code(bob).value(), "0000000b");
    if (as_file) {
      EXPECT_EQ(push_space_file(client, space, sealed).value(), SpaceFilePushOutcome::Sent);
    } else {
      EXPECT_EQ(push_space(client, space, sealed).value(), SpacePushOutcome::Stored);
    }
    auto page = pull_space(client, space, 0).value();
    return page.reply.blobs.back().seq;
  }
  std::int64_t push_changes(const std::vector<RemoteChange>& changes) {
    return push(seal_changes(key, changes).value());
  }

  // A clock text `ahead_ms` past Alice's clock.
  static std::string clock_at(std::int64_t ms) {
    const std::string digits = std::to_string(ms);
    return std::string(13 - digits.size(), '0') + digits + "-00000-0000000b";
  }

  std::string space;
  SyncKey key{};
};

TEST_F(SpaceGateTest, ForbiddenChangesAreRefusedAndTheRestApplied) {
  const std::string now = clock_at(kRunNowMs + 60'000);
  const std::string area = "ffffffff-0000-4000-8000-000000000001";
  const std::string context = "ffffffff-0000-4000-8000-000000000002";
  struct Case {
    const char* what;
    RemoteChange change;
    EntityKind kind;
    std::string id;
    const char* field;
    Json before;
  };
  const std::vector<Case> refused = {
      {"a task outside the project",
       {now, "0000000b", "task", kOutTask, "title", "Hacked"},
       EntityKind::Task,
       kOutTask,
       "title",
       "Not shared"},
      {"project_id moved out",
       {now, "0000000b", "task", kInTask, "project_id", kOtherProject},
       EntityKind::Task,
       kInTask,
       "project_id",
       kProject},
      {"project_id cleared",
       {now, "0000000b", "task", kInTask, "project_id", nullptr},
       EntityKind::Task,
       kInTask,
       "project_id",
       kProject},
      {"a step moved to a foreign task",
       {now, "0000000b", "step", kStep, "task_id", kOutTask},
       EntityKind::Step,
       kStep,
       "task_id",
       kInTask},
      {"an area",
       {now, "0000000b", "area", area, "title", "Planted"},
       EntityKind::Area,
       area,
       "title",
       nullptr},
      {"a context",
       {now, "0000000b", "context", context, "name", "Planted"},
       EntityKind::Context,
       context,
       "name",
       nullptr},
      {"a private field",
       {now, "0000000b", "task", kInTask, "my_day", nullptr},
       EntityKind::Task,
       kInTask,
       "my_day",
       "2026-03-05"},
      {"a clock more than a day ahead",
       {clock_at(kRunNowMs + 86'400'001), "0000000b", "task", kInTask, "title", "Future"},
       EntityKind::Task,
       kInTask,
       "title",
       "Dig beds"},
      {"the project's own sort",
       {now, "0000000b", "project", kProject, "sort", 99},
       EntityKind::Project,
       kProject,
       "sort",
       a1.field(EntityKind::Project, kProject, "sort")},
  };
  std::vector<RemoteChange> batch;
  for (const Case& c : refused) batch.push_back(c.change);
  // A day ahead exactly still passes, and so does an ordinary edit of the project's rows.
  batch.push_back({clock_at(kRunNowMs + 86'400'000), "0000000b", "task", kInTask, "notes", "ok"});
  batch.push_back({now, "0000000b", "step", kStep, "title", "Buy a spade"});
  push_changes(batch);

  // The two edits, and the five fields of Bob's member row, which his joining run sent.
  const SyncReport report = spaced(a1);
  EXPECT_EQ(report.applied, 7u);
  for (const Case& c : refused) EXPECT_EQ(a1.field(c.kind, c.id, c.field), c.before) << c.what;
  EXPECT_EQ(a1.field(EntityKind::Task, kInTask, "notes"), "ok");
  EXPECT_EQ(a1.field(EntityKind::Step, kStep, "title"), "Buy a spade");
  EXPECT_EQ(a1.with([](Store& s) {
    return s.conn.query_value<std::int64_t>("SELECT COUNT(*) FROM held_changes").value();
  }),
            0);
}

TEST_F(SpaceGateTest, NewRowsAndDeparturesComeInsideTheProjectOnly) {
  const std::string task = "bbbbbbbb-0000-4000-8000-0000000000aa";
  const std::string step = "cccccccc-0000-4000-8000-0000000000aa";
  const std::string now = clock_at(kRunNowMs + 60'000);
  const std::string later = clock_at(kRunNowMs + 120'000);
  // The step comes before its task; the task moving to another project later is refused; a
  // departure of a task outside the project and one carrying Alice's own person id do nothing.
  const std::string alice_person = person_id(parse_sync_code(alice).value());
  push_changes({
      {now, "0000000b", "step", step, "task_id", task},
      {now, "0000000b", "step", step, "title", "Sow"},
      {now, "0000000b", "step", step, "deleted", 0},
      {now, "0000000b", "task", task, "title", "Plant"},
      {now, "0000000b", "task", task, "project_id", kProject},
      {now, "0000000b", "task", task, "deleted", 0},
      {later, "0000000b", "task", task, "project_id", kOtherProject},
      {later, "0000000b", "task", kOutTask, "_out", "0000000b"},
      {later, "0000000b", "step", kStep, "_out", alice_person},
  });
  spaced(a1);
  EXPECT_EQ(a1.field(EntityKind::Task, task, "title"), "Plant");
  EXPECT_EQ(a1.field(EntityKind::Task, task, "project_id"), kProject);
  EXPECT_EQ(a1.field(EntityKind::Step, step, "title"), "Sow");
  EXPECT_EQ(a1.field(EntityKind::Task, kOutTask, "deleted"), 0);
  EXPECT_EQ(a1.field(EntityKind::Step, kStep, "deleted"), 0);

  // A departure from another member takes the row out here.
  push_changes({{clock_at(kRunNowMs + 180'000), "0000000b", "step", step, "_out", "0000000b"}});
  spaced(a1);
  EXPECT_EQ(a1.field(EntityKind::Step, step, "deleted"), 1);
  EXPECT_EQ(a1.with([&](Store& s) {
    return s.conn
        .query_value<std::int64_t>(
            "SELECT COUNT(*) FROM space_rows WHERE space = ?1 AND entity_id = ?2", {space, step})
        .value();
  }),
            0);
}

TEST_F(SpaceGateTest, ATaskSentWithoutItsListSurvivesAnEditByAnotherMember) {
  const std::string task = "bbbbbbbb-0000-4000-8000-0000000000dd";
  const std::string now = clock_at(kRunNowMs + 60'000);
  push_changes({{now, "0000000b", "task", task, "title", "No list"},
                {now, "0000000b", "task", task, "project_id", kProject},
                {now, "0000000b", "task", task, "deleted", 0}});
  spaced(a1);
  a1.clock().advance(120'000);
  a1.with([&](Store& s) { ASSERT_TRUE(update_task(s, task, {{"title", "Edited by Alice"}})); });
  spaced(a1);
  spaced(b1);
  for (Device* d : {&a1, &b1}) {
    EXPECT_EQ(d->field(EntityKind::Task, task, "title"), "Edited by Alice");
    EXPECT_EQ(d->field(EntityKind::Task, task, "project_id"), kProject);
    EXPECT_EQ(d->field(EntityKind::Task, task, "deleted"), 0);
  }
}

TEST_F(SpaceGateTest, ATamperedBlobIsSkippedAndThePositionMovesPastIt) {
  Bytes sealed =
      seal_changes(key, std::vector<RemoteChange>{{clock_at(kRunNowMs + 60'000), "0000000b", "task",
                                                   kInTask, "title", "Tampered"}})
          .value();
  sealed[30] ^= 1;
  push(sealed);
  const std::int64_t last = push(seal_changes(counting_key(), std::vector<RemoteChange>{}).value());
  spaced(a1);
  EXPECT_EQ(a1.field(EntityKind::Task, kInTask, "title"), "Dig beds");
  EXPECT_EQ(a1.meta("space_after:" + space), std::to_string(last));
}

TEST_F(SpaceGateTest, AFileIsWrittenOnlyWhereItsRowSaysAndAStrayPathIsNeverSent) {
  // The file of a row whose path differs from the blob's is not written.
  const std::string attachment = "dddddddd-0000-4000-8000-0000000000aa";
  const std::string folder = "eeeeeeee-0000-4000-8000-0000000000aa";
  const std::string now = clock_at(kRunNowMs + 60'000);
  push_changes({{now, "0000000b", "attachment", attachment, "task_id", kInTask},
                {now, "0000000b", "attachment", attachment, "path", folder + "/real.txt"},
                {now, "0000000b", "attachment", attachment, "deleted", 0}});
  const FileBlob wrong{attachment, folder + "/other.txt", "aGVsbG8="};
  push(seal_envelope(key, serialize_file_blob(wrong)).value(), true);
  const FileBlob right{attachment, folder + "/real.txt", "aGVsbG8="};
  const std::int64_t right_seq = push(seal_envelope(key, serialize_file_blob(right)).value(), true);
  // A row and blob that agree on a path with a drive-like folder: the write refuses it, the run
  // goes on and nothing is marked.
  const std::string drive = "dddddddd-0000-4000-8000-0000000000cc";
  push_changes({{now, "0000000b", "attachment", drive, "task_id", kInTask},
                {now, "0000000b", "attachment", drive, "path", "c:/evil.txt"},
                {now, "0000000b", "attachment", drive, "deleted", 0}});
  push(seal_envelope(key, serialize_file_blob({drive, "c:/evil.txt", "aGVsbG8="})).value(), true);
  spaced(a1);
  EXPECT_FALSE(a1.meta("file_up:" + space + ":" + drive));
  EXPECT_FALSE(std::filesystem::exists(a1.files() / folder / "other.txt"));
  EXPECT_TRUE(std::filesystem::exists(a1.files() / folder / "real.txt"));
  EXPECT_EQ(a1.meta("file_up:" + space + ":" + attachment), std::to_string(right_seq));

  // A member's row pointing outside the attachments folder is never read or uploaded.
  const std::string stray = "dddddddd-0000-4000-8000-0000000000bb";
  b1.clock().advance(1000);
  b1.write(EntityKind::Attachment, stray,
           {{"task_id", kInTask}, {"name", "db"}, {"path", "../brindo.db"}});
  spaced(b1);
  spaced(a1);  // brings the row; the uploads of the next run look at it
  const SyncReport report = spaced(a1);
  EXPECT_EQ(a1.field(EntityKind::Attachment, stray, "path"), "../brindo.db");
  EXPECT_NE(std::find(report.refused_files.begin(), report.refused_files.end(), stray),
            report.refused_files.end());
  EXPECT_FALSE(a1.meta("file_up:" + stray));
  EXPECT_FALSE(a1.meta("file_up:" + space + ":" + stray));
}

}  // namespace
}  // namespace brindo::testing
