// What a desktop without a tray offers instead: the launcher entry's actions, which start the
// program with a switch that a running instance obeys, and the program's clean end.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>

#include "shell/app_config.h"
#include "shell/support/shell_fixture.h"
#include "support/result_asserts.h"

namespace brindo::testing {
namespace {

using ::testing::ElementsAre;

class Launcher : public ShellFixture {
 protected:
  // Once the store is closed: its write-ahead log is empty or gone, and the database file alone
  // holds the task `id` with `title`.
  void expect_in_the_database_file(const Json& id, std::string_view title) {
    const auto wal = std::filesystem::path(default_db().string() + "-wal");
    EXPECT_TRUE(!std::filesystem::exists(wal) || std::filesystem::file_size(wal) == 0);
    auto conn = ASSERT_VALUE(Connection::open(default_db().string(), SQLITE_OPEN_READONLY));
    auto stored = ASSERT_VALUE(conn.query_value<std::string>(
        "SELECT title FROM tasks WHERE id = ?1", {id.get<std::string>()}));
    EXPECT_EQ(stored, title);
  }
};

std::vector<std::string> described(const std::vector<LauncherAction>& actions) {
  std::vector<std::string> out;
  for (const LauncherAction& a : actions) {
    std::string line = a.id + " \"" + a.name + "\"";
    for (const std::string& arg : a.args) line += " " + arg;
    out.push_back(line);
  }
  return out;
}

TEST_F(Launcher, TheLauncherEntryOffersTheTrayMenusOtherItems) {
  start();
  EXPECT_THAT(described(platform.launcher_actions()),
              ElementsAre("capture \"Quick capture\" --capture", "quit \"Quit Brindo\" --quit"));
}

TEST_F(Launcher, ARunningInstanceObeysTheActions) {
  start(environment({"--hidden"}));
  platform.second_start({kProgram, "--capture"});
  EXPECT_TRUE(platform.window("capture")->visible);
  EXPECT_FALSE(platform.window("main")->visible);
  EXPECT_EQ(platform.emitted("capture-open").size(), 1u);
  EXPECT_FALSE(platform.quit_status());

  // A link among the arguments is carried out instead.
  platform.second_start({kProgram, "--quit", "brindo://task/abc"});
  EXPECT_FALSE(platform.quit_status());
  platform.second_start({kProgram, "--quit"});
  EXPECT_EQ(platform.quit_status(), 0);
}

TEST_F(Launcher, StartedForACaptureOnlyTheCaptureWindowShows) {
  start(environment({"--capture"}));
  EXPECT_TRUE(platform.window("capture")->visible);
  EXPECT_FALSE(platform.window("main")->visible);
  EXPECT_TRUE(std::filesystem::exists(default_db()));
}

TEST_F(Launcher, AQuitWithNothingRunningEndsAtOnce) {
  EXPECT_EQ(start(environment({"--quit"})), 0);
  EXPECT_FALSE(platform.window("main")->visible);
  EXPECT_FALSE(platform.tray());
  EXPECT_FALSE(std::filesystem::exists(default_db()));
}

TEST_F(Launcher, WithoutATrayTheHintSaysWhereToQuit) {
  platform.set_tray_host(false);
  start();
  EXPECT_FALSE(platform.user_closes("main"));
  EXPECT_FALSE(platform.window("main")->visible);
  EXPECT_FALSE(platform.quit_status());
  ASSERT_EQ(platform.notifications().size(), 1u);
  EXPECT_EQ(platform.notifications()[0].title, "Brindo is still running");
  EXPECT_EQ(platform.notifications()[0].body,
            "It keeps syncing and reminding you in the background. To quit, right-click Brindo "
            "among your applications and choose Quit Brindo.");
}

TEST_F(Launcher, TheEndClosesTheStoreWithItsLogWrittenBack) {
  start();
  auto id = ASSERT_VALUE(call("capture", {{"title", "Written just before the end"}}));
  // The sync loop's wake-up from the capture is over before the end: the store stays taken
  // after it, and the test's clock could not stop a thread that waits for it.
  clock.advance(std::chrono::seconds(1));
  platform.tray_menu("quit");
  ASSERT_EQ(platform.quit_status(), 0);
  shell->close_store();

  expect_in_the_database_file(id, "Written just before the end");
}

TEST_F(Launcher, QuitStopsTheThreadsAnswersEveryCallAndWritesTheLogBack) {
  start();
  // A call still queued when the program ends, and one that comes after.
  auto answer = send("capture", {{"title", "Sent as Quit came"}});
  platform.tray_menu("quit");
  ASSERT_EQ(platform.quit_status(), 0);
  shell->shut_down();

  EXPECT_EQ(clock.stop(std::chrono::milliseconds(0)), 0u) << "threads still running";
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  auto id = ASSERT_VALUE(answer.get());
  auto late = call("capture", {{"title", "Sent after the end"}});
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().full(), kEndingMessage);
  expect_in_the_database_file(id, "Sent as Quit came");
}

// Freed without shut_down, on the real clock, while its threads make their first passes (the
// backup thread copies the database, the reminder check reads it): the shell ends them first,
// so none of them works on what it owned, and the store is closed with its log written back.
TEST_F(Launcher, AShellFreedWithoutItsEndStopsItsThreadsBeforeItsStateGoes) {
  ThreadGroup real_threads;
  SystemShellClock real_clock(real_threads.stop_token());
  auto running = std::make_unique<Shell>(
      ShellParts{platform, real_clock, real_threads, backups, *sync}, environment());
  (void)running->run();
  ASSERT_NE(running->app(), nullptr);
  auto id = ASSERT_VALUE(running->router().run(running->services(), "capture",
                                               CommandPayload(Json{{"title", "Kept"}})));
  running.reset();

  EXPECT_EQ(real_threads.running().size(), 0u) << "threads still running";
  expect_in_the_database_file(id, "Kept");
}

mode_t mode_of(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

TEST_F(Launcher, TheDataFolderIsTheUsersAlone) {
  // One that an earlier version left open to others.
  std::filesystem::create_directories(data_folder() / "webview" / "localstorage");
  std::ofstream(data_folder() / "webview" / "localstorage" / "app.localstorage") << "x";
  for (const auto& p : {data_folder(), data_folder() / "webview"}) {
    std::filesystem::permissions(p, std::filesystem::perms(0755));
  }
  start();
  EXPECT_FALSE(platform.user_closes("main"));
  for (const auto& folder : {data_folder(), data_folder() / "webview" / "localstorage"}) {
    EXPECT_EQ(mode_of(folder), 0700u) << folder;
  }
  for (const char* file :
       {"webview/localstorage/app.localstorage", "brindo.db", "autostart-set", "tray-hint-shown"}) {
    EXPECT_EQ(mode_of(data_folder() / file), 0600u) << file;
  }
}

TEST_F(Launcher, ANewDataFolderIsTheUsersAlone) {
  start();
  EXPECT_EQ(mode_of(data_folder()), 0700u);
  EXPECT_EQ(mode_of(data_folder() / "autostart-set"), 0600u);
}

TEST_F(Launcher, ANewDatabaseFolderIsTheUsersAlone) {
  auto env = environment();
  env.db_switch = (dir / "new" / "test.db").string();
  start(env);
  EXPECT_EQ(mode_of(dir / "new"), 0700u);
}

}  // namespace
}  // namespace brindo::testing
