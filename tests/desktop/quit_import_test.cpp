// The real program's shell and page in the WebKitGTK main window (run under
// run_under_xvfb.sh), quitting while a long import runs: the page imports a Google Tasks file of
// 100,000 tasks, and a moment after the import started the program is told to quit, as a start
// with --quit tells it. The import stops at the quit and leaves nothing of itself in the
// database; the time the shell takes to end is printed. A start of the real program on the same
// database while the first one is ending waits for it and then shows its window.
//
//   test_desktop_quit_import GENERATOR BRINDO
//   (GENERATOR: the read benchmark, which builds the database; BRINDO: the program)

#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/base/json.h"
#include "desktop/page_driver.h"
#include "shell/shell.h"

extern char** environ;

namespace brindo {
namespace {

const char* g_program = nullptr;

constexpr int kImportedTasks = 100000;

// Reads the file and starts its import without waiting for it; answers the lists read.
constexpr const char* kStartImport = R"JS(
const items = [];
for (let i = 0; i < place.tasks; i++) {
  items.push({ id: 'q' + i, title: 'Quit import ' + i, status: 'needsAction' });
}
const data = btoa(JSON.stringify({ items: [{ title: 'Big', items }] }));
const ipc = (cmd, args) => window.webkit.messageHandlers.ipc.postMessage({ cmd, args });
const lists = await ipc('gtasks_read', { data });
window.quitImport = ipc('gtasks_import', { rules: {}, done: true, empty: true });
return typeof lists === 'string' ? lists : JSON.stringify(lists);
)JS";

class QuitDuringImport : public testing::PageSteps {
 public:
  using PageSteps::PageSteps;

 private:
  void loaded(int n) override {
    if (n != 1) return;
    testing::run_page_script(
        view_, kStartImport, Json{{"tasks", kImportedTasks}}, [this](const std::string& answer) {
          EXPECT_NE(answer.find("\"open\":100000"), std::string::npos) << answer;
          // The quit comes while the import writes.
          g_timeout_add(
              1500,
              +[](gpointer data) -> gboolean {
                static_cast<Platform*>(data)->quit(0);
                return G_SOURCE_REMOVE;
              },
              &platform_);
        });
  }
};

// Starts the program with its output into `log`.
pid_t start_program(const std::filesystem::path& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::string name = g_program;
  char* argv[] = {name.data(), nullptr};
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, g_program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether a visible window titled "Brindo" belongs to another process than this one: the main
// window, which the program shows once its start-up went through.
bool another_main_window() {
  const std::string script =
      "for w in $(xdotool search --onlyvisible --name '^Brindo$' 2>/dev/null); do "
      "xdotool getwindowpid \"$w\" 2>/dev/null; done";
  std::unique_ptr<FILE, int (*)(FILE*)> out(popen(script.c_str(), "r"), pclose);
  if (!out) return false;
  char line[64];
  while (std::fgets(line, sizeof line, out.get()) != nullptr) {
    if (std::atoi(line) != getpid()) return true;
  }
  return false;
}

// Waits up to 90 s for the program `pid` to show its main window; false when it ended first.
bool shows_its_window(pid_t pid) {
  for (int i = 0; i < 450; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return false;
    if (another_main_window()) return true;
    usleep(200000);
  }
  return false;
}

std::int64_t query_count(const std::filesystem::path& db, const char* sql) {
  sqlite3* conn = nullptr;
  std::int64_t count = -1;
  if (sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(conn, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
      count = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
  }
  sqlite3_close(conn);
  return count;
}

TEST(QuitImport, AQuitStopsTheImportAndAStartMeanwhileRunsOnceTheProgramEnded) {
  ASSERT_NE(g_program, nullptr) << "no program given";
  const auto after = [](Shell& shell, const std::filesystem::path& db) {
    const auto log = db.parent_path() / "second-start.log";
    const pid_t second = start_program(log);
    ASSERT_GT(second, 0);
    const auto quit_at = std::chrono::steady_clock::now();
    shell.shut_down();
    const auto ended = std::chrono::steady_clock::now() - quit_at;
    std::printf("quit during the import: the shell ended in %lld ms\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(ended).count()));
    EXPECT_TRUE(shows_its_window(second)) << "the start meanwhile:\n" << read_file(log);
    kill(second, SIGTERM);
    int status = 0;
    waitpid(second, &status, 0);
    EXPECT_EQ(query_count(db, "SELECT count(*) FROM tasks WHERE title LIKE 'Quit import %'"), 0);
    EXPECT_EQ(query_count(db, "SELECT count(*) FROM areas WHERE title = 'Big'"), 0);
  };
  EXPECT_EQ(
      testing::run_program_on_generated(
          "--tasks 200 --projects 5",
          [](Platform& platform) { return std::make_unique<QuitDuringImport>(platform); }, after),
      0);
}

}  // namespace
}  // namespace brindo

int main(int argc, char** argv) {
  if (argc > 2) brindo::g_program = argv[2];
  return brindo::testing::run_page_tests(argc, argv);
}
