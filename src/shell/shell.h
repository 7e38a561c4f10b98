#pragma once
// The shell: the application handle every part of the desktop program works through. It owns
// the managed state (the store in AppState, the tapped task, SyncState, the reminders on
// screen, the recent links), the command router with its workers, and implements the
// platform's hooks. The behaviour lives in the files named after each job (setup.h, tray.h,
// capture.h, links.h, reminder_toasts.h, sync_loop.h, background_threads.h, badge.h).
//
// Lifetime: one per process. Every thread it starts goes through its ThreadGroup (shell_jobs.h
// says what quitting does to each kind). shut_down() stops the group and waits a bounded time
// for its threads. The destructor ends a shell that was not shut down, and waits for every
// thread of the group to end before anything they use goes; one that never ends (waiting for
// the store closed under it) stops the process with a line on standard error instead. The program's
// end therefore shuts the shell down and ends the process without destroying it (a thread left over
// is left to the process's end).

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands/command_router.h"
#include "commands/held_lists.h"
#include "commands/online/sync_commands.h"
#include "commands/online/sync_state.h"
#include "commands/store_access/app_state.h"
#include "commands/tapped_task.h"
#include "commands/worker_pool.h"
#include "core/base/thread_group.h"
#include "core/settings/data_paths.h"
#include "mstodo_online/mstodo_endpoints.h"
#include "shell/backups.h"
#include "shell/links.h"
#include "shell/platform.h"
#include "shell/process_memory.h"
#include "shell/reminder_toasts.h"
#include "shell/restart.h"
#include "shell/setup.h"
#include "shell/shell_clock.h"
#include "shell/shell_desktop.h"
#include "shell/shell_environment.h"
#include "shell/snooze_timer.h"
#include "shell/sync_backend.h"
#include "shell/sync_loop.h"
#include "updater/pending_update.h"
#include "updater/update_settings.h"

namespace brindo {

// How long shut_down() waits for the background threads to end.
inline constexpr std::chrono::milliseconds kThreadsEndBound{1000};
// The answer to a page call that comes once the program is ending.
inline constexpr std::string_view kEndingMessage = "Brindo is quitting";

// What the shell is built from; each must outlive it. `clock` follows the stop of `threads`.
struct ShellParts {
  Platform& platform;
  const ShellClock& clock;
  ThreadGroup& threads;
  Backups& backups;
  SyncBackend& sync;
};

class Shell final : public PlatformHooks {
 public:
  Shell(ShellParts parts, ShellEnvironment env);
  ~Shell() override;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Runs the program on the platform (process entry of the desktop mode): gives the exit
  // status. Without BRINDO_DB the platform keeps one instance.
  int run();

  // The program's end, once run() gave its status: page calls from now on are answered with
  // kEndingMessage, the sync backend's run or long poll in flight is stopped, the thread group
  // is stopped (every wait of the clock, a blocking command's wait, the commands' transfers)
  // and its threads given up to `bound` to end (a line on standard error names those that did
  // not; they are left to the process's end), then close_store(). Main thread, once.
  void shut_down(std::chrono::milliseconds bound = kThreadsEndBound);
  // Whether shut_down() ran.
  bool shut() const { return shut_; }

  // The commands queued already run to their end, then the store is closed with its write-ahead
  // log written back into the database file. The store lock stays taken: a background thread
  // that still wants the store waits for the process to end. Page calls from now on are
  // answered with kEndingMessage. Main thread, once.
  void close_store();

  Platform& platform() { return parts_.platform; }
  const ShellClock& clock() const { return parts_.clock; }
  // The one way the shell starts a thread.
  ThreadGroup& threads() { return parts_.threads; }
  Backups& backups() { return parts_.backups; }
  SyncBackend& sync_backend() { return parts_.sync; }
  const ShellEnvironment& env() const { return env_; }
  // BRINDO_DB is set: a separate test instance (no tray, no single instance, closing ends).
  bool test_instance() const { return env_.db_switch.has_value(); }

  // What the links and the reminder notifications use, as things stand now.
  ReminderDesk reminder_desk();

  // What the page's sync and share commands use.
  SyncCommandParts sync_command_parts();

  // What the sync loop and the change listener use. Only once setup made the store and the
  // sync state.
  SyncLoopParts sync_loop_parts();

  // Managed state, registered by setup; null before.
  AppState* app() { return app_.get(); }
  SyncState* sync() { return sync_.get(); }
  TappedTask& tapped() { return tapped_; }
  RecentLinks& recent_links() { return recent_links_; }
  // The snoozed reminders waiting to come back (snooze_reminder).
  SnoozeTimer& snoozes() { return snoozes_; }
  const std::filesystem::path& files_dir() const { return files_dir_; }
  const std::filesystem::path& db_path() const { return db_path_; }
  // The data folder, as setup found it; recomputed when setup has not run.
  Result<std::filesystem::path> data_folder() const;

  // The updater: its settings (the build's by default), the update the last check offered, and
  // the restart after an install (the process entry calls replace_if_asked once run() ended).
  UpdaterSettings& updater_settings() { return updater_settings_; }
  PendingUpdate& pending_update() { return pending_update_; }
  ShellRestarter& restarter() { return restarter_; }
  // Where the online To Do import signs in and reads: the build's addresses, or a test
  // instance's (mstodo_endpoints.h), read when the shell is made.
  MsTodoEndpoints& mstodo_addresses() { return mstodo_addresses_; }

  CommandRouter& router() { return router_; }
  CommandServices& services() { return services_; }
  // Gives memory the commands left free back to the system when they go quiet (setup starts
  // its thread).
  IdleTrim& idle_trim() { return idle_trim_; }

  // The reminder notifications' logo: written once per process into the data folder; none
  // when that failed.
  std::optional<std::filesystem::path> reminder_logo();

  // --- PlatformHooks ---
  void on_ready() override;
  void on_command(CommandCall call) override;
  bool on_close_requested(std::string_view label) override;
  void on_window_destroyed(std::string_view label) override;
  void on_tray_menu(std::string_view item_id) override;
  void on_tray_pointer(const TrayPointer& event) override;
  void on_shortcut(const Shortcut& shortcut, bool pressed) override;
  void on_second_instance(const std::vector<std::string>& args,
                          const std::filesystem::path& working_folder) override;

 private:
  // The start-up (setup.h): makes the state, adopts it, starts the jobs. Main thread, once.
  Status start();
  // Takes over what the start-up made: the data folder, the store and the paths beside it (the
  // commands' services point at them from then on) and the sync state.
  void adopt(OpenedStore opened, std::unique_ptr<SyncState> sync);

  ShellParts parts_;
  ShellEnvironment env_;
  // Set by shut_down and close_store: page calls are refused from then on.
  std::atomic<bool> ending_{false};
  // shut_down() ran (main thread only).
  bool shut_ = false;
  // start() ran (main thread only).
  bool started_ = false;
  // The thread that built the shell: the main thread, which runs the platform's loop.
  const std::thread::id main_thread_ = std::this_thread::get_id();
  IdleTrim idle_trim_;
  std::optional<std::filesystem::path> data_folder_;
  std::filesystem::path db_path_;
  std::filesystem::path files_dir_;
  std::unique_ptr<AppState> app_;
  // The store lock, kept from close_store on.
  std::optional<StoreGuard> closed_;
  std::unique_ptr<SyncState> sync_;
  TappedTask tapped_;
  RecentLinks recent_links_;
  RemindersOnScreen on_screen_;
  SnoozeTimer snoozes_;
  UpdaterSettings updater_settings_;
  PendingUpdate pending_update_;
  ShellRestarter restarter_;
  MsTodoEndpoints mstodo_addresses_;
  ImportHolders imports_;
  ShellDesktop desktop_{parts_.platform, [this](RemindStyle style) {
                          show_reminder(reminder_desk(), "", std::string(kSampleReminderTitle),
                                        style, false);
                        }};
  CommandServices services_;
  CommandRouter router_;
  // The page's calls into the router; worker commands on workers_.
  CommandSink sink_;
  std::once_flag logo_once_;
  std::optional<std::filesystem::path> logo_;
  // Last: its threads finish their queued commands before the rest goes.
  std::unique_ptr<WorkerPool> workers_;
};

}  // namespace brindo
