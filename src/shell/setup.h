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
//
// It runs in two halves: open_start_state makes the state (up to SyncState) and returns it, the
// shell adopts it, then start_jobs starts what runs on it.

#include <filesystem>
#include <memory>
#include <vector>

#include "commands/online/sync_state.h"
#include "commands/store_access/app_state.h"
#include "core/base/error.h"
#include "core/settings/data_paths.h"
#include "shell/platform.h"
#include "shell/shell_clock.h"
#include "shell/shell_environment.h"

namespace brindo {

class Shell;

// The data folder and the store as the start-up made them, for the shell to keep.
struct OpenedStore {
  std::filesystem::path data_folder;
  std::filesystem::path db;
  std::filesystem::path files_dir;
  std::unique_ptr<AppState> app;
};

// What the jobs' start reads of the first half.
struct JobPlan {
  std::vector<BackupFolder> backups;
  // SQLite's own checkpoints are off, so the checkpoint thread takes them over.
  bool own_checkpoints = false;
};

struct StartState {
  OpenedStore opened;
  std::unique_ptr<SyncState> sync;  // no wake queued yet
  JobPlan jobs;
};

// The first half, from the data folder to SyncState; starts no thread. `test_instance`: a
// BRINDO_DB start (no tray, the development backups).
[[nodiscard]] Result<StartState> open_start_state(const ShellEnvironment& env, Platform& platform,
                                                  const ShellClock& clock, bool test_instance);

// The second half, once the shell holds the state: the checkpoint thread, the link scheme and
// the first link, the sync wake, every other thread, the main window's title.
[[nodiscard]] Status start_jobs(Shell& shell, const JobPlan& plan);

}  // namespace brindo
