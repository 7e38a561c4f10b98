#include "desktop/page_reload.h"

#include <gtest/gtest.h>

namespace brindo {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(ReloadPacing, LoadsAtOnceUnlessPagesKeepDyingThenPausesTwiceAsLongUpToAMinute) {
  ReloadPacing pacing;
  const auto t0 = ReloadPacing::Clock::now();
  // Each end: seconds after t0, and the pause before the next load.
  const struct {
    int at_s;
    int pause_ms;
  } ends[] = {
      {0, 0},
      {5, 1000},
      {7, 2000},
      {10, 4000},
      {15, 8000},
      {24, 16000},
      {41, 32000},
      {74, 60000},
      {135, 60000},
      // A page that lived more than a minute after its last load is loaded again at once.
      {300, 0},
      {301, 1000},
  };
  for (const auto& end : ends) {
    EXPECT_EQ(pacing.next(t0 + seconds(end.at_s)), milliseconds(end.pause_ms)) << end.at_s;
  }
}

TEST(ReloadPacing, TheLineSaysWhichWindowWhatHappenedAndWhenThePageComesBack) {
  EXPECT_EQ(process_ended_line("main", WEBKIT_WEB_PROCESS_CRASHED, milliseconds(0)),
            "page: the web process of the main window crashed; loading its page again");
  EXPECT_EQ(
      process_ended_line("capture", WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT, milliseconds(4000)),
      "page: the web process of the capture window went over its memory limit; loading "
      "its page again in 4 s");
  EXPECT_EQ(process_ended_line("main", WEBKIT_WEB_PROCESS_TERMINATED_BY_API, milliseconds(1500)),
            "page: the web process of the main window was ended; loading its page again in 2 s");
}

}  // namespace
}  // namespace brindo
