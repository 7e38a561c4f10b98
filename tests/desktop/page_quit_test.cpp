// The real program's shell and page in the WebKitGTK main window, on a generated database (run
// under run_under_xvfb.sh): a row of Next Actions is ticked and the program is asked to quit
// at once, inside the tick's short wait, as `brindo --quit`, the tray's Quit or a logout's
// SIGTERM ask it; the program ends only once the page has stored the tick.
//
//   test_desktop_page_quit GENERATOR   (GENERATOR: the read benchmark, which builds the database)

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <string>

#include "core/base/json.h"
#include "desktop/page_driver.h"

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

class TickThenQuit : public testing::PageSteps {
 public:
  using PageSteps::PageSteps;
  static inline std::string ticked;

 private:
  void loaded(int n) override {
    if (n != 1) return;
    testing::run_page_script(view_, kTick, Json::object(), [this](std::string answer) {
      ticked = answer;
      platform_.quit(answer.starts_with("error") ? 1 : 0);
    });
  }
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

TEST(PageQuit, ATickInItsWaitIsStoredBeforeTheProgramEnds) {
  EXPECT_EQ(testing::run_steps_on_generated<TickThenQuit>("--tasks 300 --projects 10"), 0);
  ASSERT_FALSE(TickThenQuit::ticked.empty());
  ASSERT_FALSE(TickThenQuit::ticked.starts_with("error")) << TickThenQuit::ticked;
  EXPECT_EQ(stored_status(TickThenQuit::ticked), "done");
}

}  // namespace
}  // namespace brindo

int main(int argc, char** argv) { return brindo::testing::run_page_tests(argc, argv); }
