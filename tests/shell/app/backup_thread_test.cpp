#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/support/shell_fixture.h"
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

}  // namespace
}  // namespace brindo::testing
