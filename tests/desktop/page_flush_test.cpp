// The real program's shell and page in the WebKitGTK main window, on a generated database (run
// under run_under_xvfb.sh): the flush the program asks of the page before it ends waits for the
// page's answer even when WebKit drops the first call unanswered (its collector took the call's
// pending answer), instead of taking that failure for a finished flush.
//
//   test_desktop_page_flush GENERATOR   (GENERATOR: the read benchmark, which builds the database)

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <iterator>
#include <memory>
#include <string>

#include "core/base/json.h"
#include "desktop/page_driver.h"
#include "desktop/page_flush.h"

namespace brindo {
namespace {

// The page's first flush answers a promise nothing keeps, and the page makes garbage until the
// collector has taken it (WebKit then fails the call); a later flush answers at once. Every
// flush asked is counted. Put in once the page has set its own, which a busy machine may start
// after the load.
constexpr const char* kFirstFlushDropped = R"JS(
while (typeof window.__brindoFlush !== 'function') await new Promise((r) => setTimeout(r, 50));
window.__flushes = 0;
let churn = 0;
window.__brindoFlush = () => {
  window.__flushes += 1;
  if (window.__flushes > 1) {
    clearInterval(churn);
    return Promise.resolve(true);
  }
  churn = setInterval(() => {
    const junk = [];
    for (let i = 0; i < 200000; i++) junk.push({ i });
  }, 20);
  return new Promise(() => {});
};
return JSON.stringify({});
)JS";

constexpr const char* kFlushes = "return JSON.stringify({ flushes: window.__flushes });";

// Far past the collector's turn on a busy machine: only a flush that gave up waiting ends here.
constexpr std::chrono::milliseconds kBound{120000};

class FlushDroppedOnce : public testing::PageSteps {
 public:
  using PageSteps::PageSteps;

 private:
  void loaded(int n) override {
    if (n != 1) return;
    testing::run_page_json(view_, platform_, kFirstFlushDropped, Json::object(), [this](Json) {
      const auto asked = std::chrono::steady_clock::now();
      flush_page(view_, kBound, [this, asked](bool stored) {
        EXPECT_TRUE(stored);
        const auto waited = std::chrono::steady_clock::now() - asked;
        testing::run_page_json(view_, platform_, kFlushes, Json::object(),
                               [this, waited](Json seen) {
                                 // Finished by an answer, which only a flush asked again gets.
                                 EXPECT_EQ(seen["flushes"].get<int>(), 2);
                                 EXPECT_LT(waited, kBound);
                                 platform_.quit(0);
                               });
      });
    });
  }
};

TEST(PageFlush, AFlushWebKitDropsIsAskedAgain) {
  EXPECT_EQ(testing::run_program_on_generated(
                "--tasks 12",
                [](Platform& platform) { return std::make_unique<FlushDroppedOnce>(platform); }),
            0);
}

// A flush that fails in the page, or answers other than true, is not taken for a stored one: the
// quit learns so at once, and a line on standard error says why.
struct FailedFlush {
  const char* flush;  // the page's __brindoFlush
  const char* said;   // the line on standard error
};
constexpr FailedFlush kFailedFlushes[] = {
    {"() => Promise.reject(new Error('the disk is full'))",
     "quit: the page failed to store what it holds: Error: the disk is full; what it still holds "
     "waits for its next start\n"},
    {"() => { throw new TypeError('no store'); }",
     "quit: the page failed to store what it holds: TypeError: no store; what it still holds waits "
     "for its next start\n"},
    {"async () => false",
     "quit: the page did not say it stored what it holds; what it still holds waits for its next "
     "start\n"},
};

class FlushFails : public testing::PageSteps {
 public:
  using PageSteps::PageSteps;

 private:
  void loaded(int n) override {
    if (n == 1) next(0);
  }

  void next(std::size_t i) {
    if (i == std::size(kFailedFlushes)) return platform_.quit(0);
    const std::string put =
        "while (typeof window.__brindoFlush !== 'function') await new Promise((r) => "
        "setTimeout(r, 50));\nwindow.__brindoFlush = " +
        std::string(kFailedFlushes[i].flush) + ";\nreturn JSON.stringify({});";
    testing::run_page_json(view_, platform_, put, Json::object(), [this, i](Json) {
      ::testing::internal::CaptureStderr();
      flush_page(view_, kBound, [this, i](bool stored) {
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(stored) << kFailedFlushes[i].flush;
        EXPECT_NE(said.find(kFailedFlushes[i].said), std::string::npos)
            << kFailedFlushes[i].flush << "\n"
            << said;
        next(i + 1);
      });
    });
  }
};

TEST(PageFlush, AFlushThatFailsInThePageIsNotTakenForStored) {
  EXPECT_EQ(
      testing::run_program_on_generated(
          "--tasks 12", [](Platform& platform) { return std::make_unique<FlushFails>(platform); }),
      0);
}

}  // namespace
}  // namespace brindo

int main(int argc, char** argv) { return brindo::testing::run_page_tests(argc, argv); }
