#pragma once
// Attachments can come from other members of a shared project, so opening one must never run
// it: a file the desktop's opener could start as a program is shown in its folder instead.

#include <filesystem>

namespace brindo {

// True when `file` could be run rather than shown: anything but a regular file (a link
// included), a file with any execute bit, one that starts like a program ("#!", ELF, "MZ") or
// holds a desktop entry, or one whose name ends in a script, launcher or installer extension
// (.desktop, .sh, .exe, .jar, .py ...; any letter case). A file that cannot be inspected counts
// as runnable.
bool may_run_when_opened(const std::filesystem::path& file);

}  // namespace brindo
