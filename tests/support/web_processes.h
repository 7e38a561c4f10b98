#pragma once
// The web view's processes of this test process, as a crash would end them.

namespace brindo::testing {

// Kills (SIGKILL) every WebKit web process that this process started; answers how many.
int kill_child_web_processes();

}  // namespace brindo::testing
