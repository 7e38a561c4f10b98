#pragma once
// The desktop mode of `brindo`: the shell's logic on the GTK/WebKitGTK platform, with the real
// clock, the sync server client and the updater's restart. Without a display it says so in one
// line on standard error, pointing at --mcp, and gives 1. Never returns: the process ends with
// the event loop's status (or is replaced by the program an update installed).

namespace brindo {

[[noreturn]] void run_desktop(int argc, char** argv);

}  // namespace brindo
