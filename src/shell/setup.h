#pragma once
// The desktop's one-time start-up, on the main thread when the event loop is ready, in this
// order: the data folder; the tray (not for a BRINDO_DB test instance); settings.json; the
// database path and its folder; slow.log beside it; the store; SQLite's own checkpoints off
// and the checkpoint thread (only when that worked); the start-up fixes; the attachments
// folder; AppState; the link scheme (not for a test instance unless BRINDO_LINK_TEST is
// present); the first link among the arguments; the backup folders; SyncState with one wake
// queued; then the sync loop, the change listener, the capture window with its shortcut, the
// watcher, the reminder check and the backup thread, and the thread that gives freed memory
// back when the commands go quiet (process_memory.h; none when it cannot be started); last the
// main window's title.
//
// An error ends the program (the data folder cannot be found, the tray cannot be made, the
// database folder cannot be created, the store does not open). A failing capture shortcut is
// one "capture hotkey: " line on standard error, a failing start-up fix one line of its own.
// The state it makes goes to the shell through Shell::adopt.

#include <filesystem>
#include <memory>

#include "commands/store_access/app_state.h"
#include "core/base/error.h"

namespace brindo {

class Shell;

// The data folder and the store as the start-up made them, for the shell to keep.
struct OpenedStore {
  std::filesystem::path data_folder;
  std::filesystem::path db;
  std::filesystem::path files_dir;
  std::unique_ptr<AppState> app;
};

[[nodiscard]] Status setup(Shell& shell);

}  // namespace brindo
