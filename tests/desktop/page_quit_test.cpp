// The real program's shell and page in the WebKitGTK main window, on a generated database (run
// under run_under_xvfb.sh): a row of Next Actions is ticked, and inside the tick's short wait
// the program is told to end (as `brindo --quit`, the tray's Quit or the launcher's ask it), or
// gets a logout's SIGTERM, or its window's web process dies. The tick is stored all the same:
// before the program ends, or by the page loaded again.
//
//   test_desktop_page_quit GENERATOR   (GENERATOR: the read benchmark, which builds the database)

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/base/json.h"
#include "desktop/page_driver.h"
#include "support/web_processes.h"

namespace brindo {
namespace {

// Goes to Next Actions and clicks the check of its first row that does not repeat; answers the
// task's id once the row shows ticked.
constexpr const char* kTick = R"JS(
await until(() => side('Next Actions'), 'the sidebar');
side('Next Actions').click();
const row = await until(
  () => [...document.querySelectorAll('.task-list[data-list="next"] .drop-wrap')].find(
    (r) => !r.querySelector('.chip[title^="every"]') && !r.querySelector('.task.done')),
  'a row of Next Actions');
row.querySelector('.check').click();
await until(() => row.querySelector('.task.ticking'), 'the ticked look');
return row.dataset.task;
)JS";

// In the page loaded again: waits until the task `place.id` is stored done.
constexpr const char* kStored = R"JS(
const status = async () =>
  (await window.webkit.messageHandlers.ipc.postMessage({ cmd: 'task', args: { id: place.id } })).row.status;
const end = Date.now() + 90000;
while ((await status()) !== 'done' && Date.now() < end) await new Promise((resolve) => setTimeout(resolve, 50));
return status();
)JS";

enum class End { kQuit, kSigterm, kWebProcessDies };

class TickThenEnd : public testing::PageSteps {
 public:
  TickThenEnd(Platform& platform, End end) : PageSteps(platform), end_(end) {}
  static inline std::string ticked;

 private:
  void loaded(int n) override {
    if (n == 1) tick();
    if (n == 2 && end_ == End::kWebProcessDies) {
      testing::run_page_script(view_, kStored, Json{{"id", ticked}},
                               [this](const std::string&) { platform_.quit(0); });
    }
  }

  void tick() {
    testing::run_page_script(view_, kTick, Json::object(), [this](std::string answer) {
      ticked = answer;
      if (answer.starts_with("error")) return platform_.quit(1);
      switch (end_) {
        case End::kQuit:
          return platform_.quit(0);
        case End::kSigterm:
          kill(getpid(), SIGTERM);
          return;
        case End::kWebProcessDies:
          if (testing::kill_child_web_processes() == 0) platform_.quit(1);
          return;
      }
    });
  }

  End end_;
};

// The task's status as the database file holds it after the program ended.
std::string stored_status(const std::string& id) {
  sqlite3* db = nullptr;
  std::string status = "unread";
  if (sqlite3_open_v2(std::getenv("BRINDO_DB"), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* read = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT status FROM tasks WHERE id = ?1", -1, &read, nullptr) ==
        SQLITE_OK) {
      sqlite3_bind_text(read, 1, id.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(read) == SQLITE_ROW)
        status = reinterpret_cast<const char*>(sqlite3_column_text(read, 0));
      sqlite3_finalize(read);
    }
  }
  sqlite3_close(db);
  return status;
}

void tick_then(End end) {
  EXPECT_EQ(testing::run_program_on_generated(
                "--tasks 300 --projects 10",
                [end](Platform& platform) { return std::make_unique<TickThenEnd>(platform, end); }),
            0);
  const std::string& ticked = TickThenEnd::ticked;
  ASSERT_FALSE(ticked.empty());
  ASSERT_FALSE(ticked.starts_with("error")) << ticked;
  EXPECT_EQ(stored_status(ticked), "done");
}

// One run per process (ctest runs each with a filter): the shell and its platform live until
// the process ends.
TEST(PageQuit, ATickInItsWaitIsStoredBeforeTheProgramQuits) { tick_then(End::kQuit); }

TEST(PageQuit, ATickInItsWaitIsStoredBeforeSigtermEndsTheProgram) { tick_then(End::kSigterm); }

TEST(PageQuit, ATickInItsWaitIsStoredByThePageLoadedAfterItsWebProcessDied) {
  tick_then(End::kWebProcessDies);
}

}  // namespace
}  // namespace brindo

int main(int argc, char** argv) { return brindo::testing::run_page_tests(argc, argv); }
