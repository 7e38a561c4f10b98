#pragma once
// The four timer threads setup starts besides the sync loop and the change listener. Each body
// runs until the clock stops (in the program: at quit, Shell::shut_down). Failures are one line
// each on standard error; none stops a thread.
//
//   wal_checkpoint_loop     sleep 30 s, then a passive checkpoint on a connection of its own
//   outside_change_watcher  sleep 3 s, then compare the highest transaction sequence number with
//                           the last one seen: a change nobody published (another process, the
//                           sync run, reminder actions) sends the page "synced" 1 and wakes sync
//   reminder_check_loop     work, then sleep 20 s: move repeating reminders on (at the first pass,
//                           then when more than 300 s passed), show what fell due since the last
//                           check, save the check time, take down stale notifications
//   backup_loop             work, then sleep 3600 s: back up into every backup folder and copy
//                           new attachment files beside each backup, on a connection opened
//                           for reading (no write lock); the first pass first looks for damage
//                           in the database (database_check.h). A pass that cannot open the
//                           database says so; a copy found damaged is said once per folder
//                           until a snapshot there succeeds again

#include <filesystem>
#include <vector>

#include "commands/online/sync_state.h"
#include "commands/store_access/app_state.h"
#include "core/settings/data_paths.h"
#include "shell/backups.h"
#include "shell/platform.h"
#include "shell/reminder_desk.h"
#include "shell/shell_clock.h"

namespace brindo {

void wal_checkpoint_loop(const ShellClock& clock, const std::filesystem::path& db);
void outside_change_watcher(const ShellClock& clock, Platform& platform, AppState& app,
                            SyncState& sync);
void reminder_check_loop(const ReminderDesk& desk, const std::filesystem::path& db);
void backup_loop(const ShellClock& clock, Platform& platform, Backups& backups, AppState& app,
                 const std::filesystem::path& db, const std::vector<BackupFolder>& folders,
                 const std::filesystem::path& files);

}  // namespace brindo
