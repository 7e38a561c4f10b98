/*
 * Starts the shell under different environments and checks what it sets up, in which order, and
 * what it leaves alone. The recording platform lists the calls made to the desktop, while real
 * files in a temporary folder show where the data went. The environment and any prepared files
 * must be in place before start(), because the choices are made there.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "support/result_asserts.h"

#include "shell/support/shell_fixture.h"

namespace brindo::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class Startup : public ShellFixture {};

// ElementsAre compares the whole list, so a setup step that is added, dropped or moved fails here.
// Hiding the main window and starting at login both go with the "--hidden" switch.
TEST_F(Startup, RunsTheSetupStepsInOrder) {
  EXPECT_EQ(start(environment({"--hidden"})), RecordingPlatform::kStillRunning);
  EXPECT_THAT(platform.calls(),
              ElementsAre("create_window main index.html", "create_tray main",
                          "enable_start_at_login", "hide_window main", "register_url_scheme brindo",
                          "create_window capture index.html#capture", "register_shortcut space",
                          "set_window_title main Brindo"));
  EXPECT_EQ(platform.start_at_login(), std::vector<std::string>{"--hidden"});
  EXPECT_TRUE(std::filesystem::exists(data_folder() / "autostart-set"));
  EXPECT_TRUE(std::filesystem::exists(default_db()));
  EXPECT_EQ(shell->files_dir(), data_folder() / "files");
  EXPECT_EQ(shell->app()->slow_log().path(), data_folder() / "slow.log");
  EXPECT_FALSE(platform.window("main")->visible);
  EXPECT_FALSE(platform.window("capture")->visible);
  EXPECT_EQ(platform.tray()->tooltip, "Brindo");
  // The backup thread's first pass comes at once, into "backups" of the data folder.
  ASSERT_EQ(backups.calls().size(), 1u);
  EXPECT_THAT(backups.calls()[0], HasSubstr((data_folder() / "backups").string() + " 30 "));
}

TEST_F(Startup, StartAtLoginIsSwitchedOnOncePerDataFolder) {
  std::filesystem::create_directories(data_folder());
  // The marker file is what an earlier start leaves behind. With it present the login entry is not
  // set again, so a person who switched it off keeps that choice.
  std::ofstream(data_folder() / "autostart-set") << "x";
  start();
  EXPECT_EQ(platform.start_at_login(), std::nullopt);
}

// Naming a database makes this a test instance. It does not hand over to the running one, and its
// log, files and backups sit beside its own database, so the default database is never created.
TEST_F(Startup, ATestInstanceHasNoTrayLoginEntryOrLinkScheme) {
  auto env = environment();
  auto db = dir / "elsewhere" / "test.db";
  env.db_switch = db.string();
  platform.set_another_instance_running(true);  // a test instance runs beside it
  start(env);
  EXPECT_FALSE(platform.tray());
  EXPECT_EQ(platform.start_at_login(), std::nullopt);
  EXPECT_TRUE(platform.schemes().empty());
  EXPECT_TRUE(std::filesystem::exists(db));
  EXPECT_FALSE(std::filesystem::exists(default_db()));
  EXPECT_EQ(shell->app()->slow_log().path(), dir / "elsewhere" / "slow.log");
  EXPECT_EQ(shell->files_dir(), dir / "elsewhere" / "files");
  ASSERT_EQ(backups.calls().size(), 1u);
  EXPECT_THAT(backups.calls()[0], HasSubstr((dir / "elsewhere" / "backups-dev").string() + " 5 "));
}

// The same kind of instance as above, except that link_test brings back the scheme registration.
TEST_F(Startup, ALinkTestInstanceRegistersTheScheme) {
  auto env = environment();
  env.db_switch = (dir / "test.db").string();
  env.link_test = true;
  start(env);
  EXPECT_THAT(platform.schemes(), ElementsAre("brindo"));
}

// Status 0 reports the handover as a success. The single recorded call and the absent database
// show that it comes before all other setup.
TEST_F(Startup, ASecondStartHandsOverAndSetsNothingUp) {
  platform.set_another_instance_running(true);
  EXPECT_EQ(start(), 0);
  EXPECT_THAT(platform.calls(), ElementsAre("hand over to the running instance"));
  EXPECT_FALSE(std::filesystem::exists(default_db()));
}

// The shortcut is optional: its failure costs one line on standard error, and the later steps and
// the commands still work.
TEST_F(Startup, ATakenShortcutIsReportedAndTheRestWorks) {
  platform.fail("register_shortcut");
  ::testing::internal::CaptureStderr();
  start();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "capture hotkey: register_shortcut failed\n");
  EXPECT_EQ(platform.window("main")->title, "Brindo");
  EXPECT_TRUE(call("sidebar").has_value());
}

TEST_F(Startup, ASetupFailureEndsTheProgram) {
  auto env = environment();
  // Replaces the folder lookup with one that fails, so setup stops before there is a place for
  // data.
  env.data_folder = [] {
    return Result<std::filesystem::path>(fail("environment variable not found"));
  };
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(start(env), 101);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Failed to setup app: environment variable not found\n");
  // The person, who reads no standard error, is told in a message of the desktop.
  EXPECT_THAT(platform.calls(),
              Contains("tell_start_failure Failed to setup app: environment variable not found"));
}

TEST_F(Startup, ADatabaseFolderThatCannotBeMadeStopsBeforeAnyThread) {
  std::filesystem::create_directories(data_folder());
  // A regular file stands where a folder is needed, so no folder can be made below it.
  std::ofstream(dir / "file") << "x";
  auto env = environment();
  env.db_switch = (dir / "file" / "sub" / "brindo.db").string();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(start(env), 101);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Failed to setup app: "));
  // No app and no backup call means that setup stopped before either was begun.
  EXPECT_EQ(shell->app(), nullptr);
  EXPECT_TRUE(backups.calls().empty());
}

// A database that settings.json keeps outside the data folder, left readable by others (by an
// earlier version, or copied there), is the user's alone after a start, with the -wal and -shm
// files beside it; the folder holding it is the user's own and keeps its mode.
TEST_F(Startup, ADatabaseOutsideTheDataFolderIsTheOwnersAlone) {
  const std::filesystem::path elsewhere = dir / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  ::chmod(elsewhere.c_str(), 0755);
  const std::filesystem::path db = elsewhere / "tasks.db";
  // The empty suffix is the database itself; the other two are the files SQLite keeps beside it in
  // write-ahead mode.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::string file = db.string() + suffix;
    // Flushing the temporary stream creates an empty file, which SQLite takes as a new database.
    // The stream closes at the end of the statement, before the mode is changed.
    std::ofstream(file).flush();
    ::chmod(file.c_str(), 0644);
  }
  std::filesystem::create_directories(data_folder());
  std::ofstream(data_folder() / "settings.json") << R"({"db": ")" << db.string() << R"("})";

  start();
  // WHERE 0 matches no row, so the statement uses the database without changing what it holds.
  with_store([](Store& store) { ASSERT_OK(store.conn.execute("DELETE FROM meta WHERE 0")); });
  for (const char* suffix : {"", "-wal", "-shm"}) {
    struct stat st {};
    ASSERT_EQ(::stat((db.string() + suffix).c_str(), &st), 0) << suffix;
    // The mask drops the file type and keeps the permission and special bits, so 0600 means read
    // and write for the owner and nothing else.
    EXPECT_EQ(st.st_mode & 07777, 0600u) << suffix;
  }
  EXPECT_EQ(shell->db_path(), db);
  struct stat folder {};
  ASSERT_EQ(::stat(elsewhere.c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 07777, 0755u);
}

// An unknown name comes back as an ordinary error result, so the caller needs no special case for
// it.
TEST_F(Startup, UnknownCommandsAreAnsweredByTheBridge) {
  start();
  auto answer = call("no_such_command");
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().message(), "Command no_such_command not found");
}

}  // namespace
}  // namespace brindo::testing
