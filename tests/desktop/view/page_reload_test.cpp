#include "desktop/page_reload.h"

#include <gtest/gtest.h>

namespace brindo {
namespace {

using std::chrono::milliseconds;

TEST(PageReload, TheLineSaysWhichWindowWhatHappenedAndWhenThePageComesBack) {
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
