#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "shell/database_check.h"
#include "shell/support/shell_fixture.h"
#include "support/damaged_row.h"
#include "support/result_asserts.h"
#include "support/scoped_env.h"

namespace brindo::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The backup thread with the real snapshot writer behind it.
class BackupThread : public ShellFixture {
 protected:
  BackupThread() { backup_writer = &snapshots; }

  static std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
      out.push_back(e.path().filename().string());
    std::ranges::sort(out);
    return out;
  }

  // settings.json with the one backup folder `folder` keeping `keep`.
  void backup_into(const fs::path& folder, int keep) {
    fs::create_directories(data_folder());
    std::ofstream(data_folder() / "settings.json")
        << R"({"backup_dirs": [{"path": ")" << folder.string() << R"(", "keep": )" << keep << "}]}";
  }

  static std::size_t count_lines(const std::string& text, const std::string& start) {
    std::istringstream lines(text);
    std::size_t n = 0;
    for (std::string line; std::getline(lines, line);) n += line.starts_with(start) ? 1 : 0;
    return n;
  }

  // 16 hours east of UTC: the fixture's clock starts at 23:08 local time on 5 March, so the
  // day changes an hour after start and again a day later.
  ScopedEnv zone{"TZ", "ZZZ-16"};
  SnapshotBackups snapshots;
};

TEST_F(BackupThread, HourlyPassesLeaveOneSnapshotPerDayPrunedAndABadFolderDoesNotStopTheOthers) {
  const fs::path kept_two = dir / "two";
  const fs::path blocked = dir / "blocker" / "backups";  // "blocker" is a file
  const fs::path kept_one = dir / "one";
  std::ofstream(dir / "blocker") << "x";
  fs::create_directories(data_folder());
  std::ofstream(data_folder() / "settings.json")
      << R"({"backup_dirs": [{"path": ")" << kept_two.string() << R"(", "keep": 2}, ")"
      << blocked.string() << R"(", {"path": ")" << kept_one.string() << R"(", "keep": 1}]})";

  ::testing::internal::CaptureStderr();
  start();  // the first pass comes at once
  clock.advance(25h);
  clock.stop();
  std::string errors = ::testing::internal::GetCapturedStderr();

  // Three days (the 5th, 6th and 7th), one snapshot each, pruned to the folder's count.
  EXPECT_EQ(names(kept_two), (std::vector<std::string>{"brindo-backup-2026-03-06.db",
                                                       "brindo-backup-2026-03-07.db"}));
  EXPECT_EQ(names(kept_one), std::vector<std::string>{"brindo-backup-2026-03-07.db"});
  // One line for the blocked folder at start and at each of the 25 hourly passes.
  const std::string line = "backup failed: creating " + blocked.string() + ": ";
  EXPECT_EQ(count_lines(errors, line), 26u) << errors;
  EXPECT_EQ(count_lines(errors, "backup failed: "), 26u) << errors;
}

TEST_F(BackupThread, AnHourInWhichAnotherConnectionHoldsTheWriteLockStillGetsItsSnapshot) {
  const fs::path folder = dir / "backups";
  backup_into(folder, 30);
  start();
  // The next pass is an hour after start, on the next day; until just before it, the other
  // threads' timers run unhindered.
  clock.advance(3599s);
  auto writer = ASSERT_VALUE(open_store(default_db().string()));
  ASSERT_TRUE(writer.conn.execute_batch("BEGIN IMMEDIATE; DELETE FROM meta WHERE key = 'none';"));
  ::testing::internal::CaptureStderr();
  clock.advance(1s);
  std::string errors = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(writer.conn.execute_batch("COMMIT;"));
  EXPECT_EQ(names(folder), (std::vector<std::string>{"brindo-backup-2026-03-05.db",
                                                     "brindo-backup-2026-03-06.db"}));
  EXPECT_EQ(count_lines(errors, "backup failed: "), 0u) << errors;
}

TEST_F(BackupThread, DamageFoundAtStartIsToldOnceAndTheGoodSnapshotsStay) {
  const fs::path folder = dir / "backups";
  backup_into(folder, 1);
  {
    auto store = open_store(default_db().string());
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->conn.execute_batch(kDamagedRowSql));
  }
  fs::create_directories(folder);
  std::ofstream(folder / "brindo-backup-2026-03-04.db") << "a good day";

  ::testing::internal::CaptureStderr();
  start();
  clock.advance(25h);
  auto captured = call("capture", Json{{"title", "Still working"}});
  clock.stop();
  std::string errors = ::testing::internal::GetCapturedStderr();

  std::vector<Notification> told;
  for (auto& n : platform.notifications())
    if (n.title == kDamageTitle) told.push_back(n);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].body, damage_text(default_db(), kDamagedRowProblem, folder));
  EXPECT_EQ(count_lines(errors, "database check: "), 1u) << errors;
  // Twenty-six passes found the copy damaged; it is said once.
  EXPECT_EQ(count_lines(errors, "backup failed: "), 1u) << errors;
  EXPECT_EQ(names(folder), std::vector<std::string>{"brindo-backup-2026-03-04.db"});
  std::ifstream kept(folder / "brindo-backup-2026-03-04.db");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "a good day");
  EXPECT_TRUE(captured) << captured.error().full();
}

}  // namespace
}  // namespace brindo::testing
