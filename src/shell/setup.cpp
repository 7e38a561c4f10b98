#include "shell/setup.h"

#include <chrono>
#include <cstdio>
#include <iostream>

#include "core/attach/attachments.h"
#include "core/attach/file_copy.h"
#include "core/model/startup_fixes.h"
#include "core/settings/data_paths.h"
#include "core/settings/owner_only.h"
#include "core/settings/settings.h"
#include "shell/app_config.h"
#include "shell/background_threads.h"
#include "shell/capture.h"
#include "shell/failure_line.h"
#include "shell/links.h"
#include "shell/shell.h"
#include "shell/shell_jobs.h"
#include "shell/sync_loop.h"
#include "shell/tray.h"

namespace brindo {
namespace {

// New folders are the user's alone, like everything the program keeps.
Status create_database_folder(const std::filesystem::path& db) {
  auto folder = folder_part(db);
  if (!folder || folder->empty()) return {};
  return create_private_folders(*folder);
}

// The first of the program's own arguments that is a link is carried out; the rest are not
// looked at.
void handle_start_link(Shell& shell) {
  const auto& args = shell.env().args;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (handle_link(shell.reminder_desk(), args[i], true)) return;
  }
}

}  // namespace

Result<StartState> open_start_state(const ShellEnvironment& env, Platform& platform,
                                    const ShellClock& clock, bool test_instance) {
  auto data_folder = BRINDO_TRY(env.data_folder());
  // A data folder of an earlier version, or one copied in, may be open to other users.
  report_if_failed("data folder: ", make_tree_owner_only(data_folder));
  if (!test_instance) BRINDO_TRY(build_tray(platform, env.args, data_folder));
  Settings settings = read_settings(data_folder);
  std::optional<std::filesystem::path> db_override;
  if (env.db_switch) db_override = std::filesystem::path(*env.db_switch);
  const auto db = database_path(settings, data_folder, db_override);
  BRINDO_TRY(check_database_path(db.native()));
  BRINDO_TRY(create_database_folder(db));
  // settings.json may place the database outside the data folder: it is the user's alone all
  // the same (before the open, so the -wal and -shm SQLite makes take the file's mode).
  report_if_failed("database: ", make_database_owner_only(db));

  auto store = BRINDO_TRY(open_store(db.string(), clock.wall()));
  JobPlan jobs;
  jobs.own_checkpoints = static_cast<bool>(disable_autocheckpoint(store));
  run_startup_fixes(store, std::cerr);
  auto app = std::make_unique<AppState>(std::move(store), clock.wall(), clock);
  // slow.log beside the database, set before any shared use of the store.
  app->slow_log().set_path(slow_log_path_for(db));
  jobs.backups = backup_folders(settings, data_folder, db, test_instance);
  return StartState{OpenedStore{data_folder, db, files_dir(db), std::move(app)},
                    std::make_unique<SyncState>(clock.make_signal()), std::move(jobs)};
}

Status start_jobs(Shell& shell, const JobPlan& plan) {
  const ShellClock& clock = shell.clock();
  ThreadGroup& threads = shell.threads();
  Platform& platform = shell.platform();
  const std::filesystem::path db = shell.db_path();
  if (plan.own_checkpoints) {
    threads.start(shell_job::kCheckpoint,
                  [&clock, db](const std::stop_token&) { wal_checkpoint_loop(clock, db); });
  }

  if (!shell.test_instance() || shell.env().link_test) {
    register_url_protocol(shell.reminder_desk());
  }
  handle_start_link(shell);

  SyncState* sync = shell.sync();
  shell.app()->set_sync_wake([sync] { sync->wake(); });
  sync->wake();

  auto previous_start = clock.now() - std::chrono::seconds(3600);
  threads.start(shell_job::kSyncLoop,
                [parts = shell.sync_loop_parts(), previous_start](const std::stop_token&) {
                  sync_loop(parts, previous_start);
                });
  spawn_change_listener(shell.sync_loop_parts());
  report_if_failed("capture hotkey: ", setup_capture(platform));
  // Started for a capture (the launcher's action, a desktop's own shortcut): that window alone.
  if (has_switch(shell.env().args, kCaptureSwitch)) {
    if (platform.has_window(window_label::kMain))
      report_if_failed("--capture: ", platform.hide_window(window_label::kMain));
    show_capture_window(platform);
  }
  AppState* state = shell.app();
  threads.start(shell_job::kWatcher, [&clock, &platform, state, sync](const std::stop_token&) {
    outside_change_watcher(clock, platform, *state, *sync);
  });
  threads.start(shell_job::kReminderCheck,
                [desk = shell.reminder_desk(), db](const std::stop_token&) {
                  reminder_check_loop(desk, db);
                });
  threads.start(shell_job::kBackup,
                [&clock, &platform, &writer = shell.backups(), state, db, backups = plan.backups,
                 files = shell.files_dir()](const std::stop_token&) {
                  backup_loop(clock, platform, writer, *state, db, backups, files);
                });
  // One the program can do without: without it, freed memory only stays with the process.
  (void)threads.try_start(shell_job::kIdleTrim,
                          [&shell](const std::stop_token&) { shell.idle_trim().run(); });

  if (platform.has_window(window_label::kMain)) {
    (void)platform.set_window_title(window_label::kMain, kProductName);
  }
  return {};
}

}  // namespace brindo
