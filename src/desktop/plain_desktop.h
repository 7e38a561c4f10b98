#pragma once
// The desktop program in its plainest form, for `brindo` until the shell's own logic drives
// the platform: the main window on the data folder's database with every command, the capture
// window on Ctrl+Alt+Space, one instance (a second start brings the window up). Closing the
// main window ends the program. Without a display it says so in one line on standard error and
// gives 1. Gives the exit status.

#include <string>
#include <vector>

namespace brindo {

int run_plain_desktop(const std::vector<std::string>& args);

}  // namespace brindo
