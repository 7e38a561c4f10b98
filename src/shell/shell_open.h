#pragma once
// Opening a link or file with the user's default handler on a Linux desktop: `xdg-open` is
// started with the target as its one argument (an argument vector, never a command line, so no
// character of the target means anything to a shell). The call does not wait for the opener;
// the finished opener is reaped in the background. A failure to start it is dropped. An empty
// target, or one beginning with "-" (which the opener would take for an option), opens nothing.

#include <string_view>

namespace brindo {

void shell_open(std::string_view target);

}  // namespace brindo
