#include "shell/shell.h"

#include <cstdio>
#include <cstdlib>

#include "commands/badge_command.h"
#include "commands/command_table.h"
#include "commands/online/mstodo_commands.h"
#include "commands/online/share_commands.h"
#include "commands/online/sync_commands.h"
#include "commands/online/update_commands.h"
#include "core/base/check.h"
#include "shell/app_config.h"
#include "shell/badge.h"
#include "shell/capture.h"
#include "shell/failure_line.h"
#include "shell/reminder_logo.h"
#include "shell/setup.h"
#include "shell/tray.h"

namespace brindo {
namespace {

// Worker threads for the page's commands; the page sends one queued command at a time, plus a
// few beside the queue.
constexpr std::size_t kCommandWorkers = 4;
// The exit status of a start that cannot go on.
constexpr int kFailedStart = 101;
constexpr std::string_view kSetupFailed = "Failed to setup app: ";
// The store lock's holder from the program's end on.
constexpr std::string_view kClosingHolder = "closing";
// How long a shell that is being destroyed waits for the threads its shut-down left running.
constexpr std::chrono::seconds kThreadsEndBeforeFree{30};

}  // namespace

Shell::Shell(ShellParts parts, ShellEnvironment env)
    : parts_(parts),
      env_(std::move(env)),
      idle_trim_(parts.clock),
      snoozes_(parts.clock, parts.threads,
               [this](const std::string& task_id, const std::string& title) {
                 snooze_due(reminder_desk(), task_id, title);
               }),
      updater_settings_(default_updater_settings()),
      restarter_(parts.platform, env_.args),
      mstodo_addresses_(mstodo_endpoints()),
      router_(build_command_router()),
      workers_(std::make_unique<WorkerPool>(kCommandWorkers)) {
  register_badge_command(router_, [this](const BadgeRequest& badge) {
    return apply_badge(platform(), badge.count, badge.size, badge.overlay, badge.corner);
  });
  register_update_commands(router_, updater_settings_, pending_update_, restarter_);
  services_.desktop = &desktop_;
  services_.threads = &threads();
  // The updater's check and download end when the program quits.
  updater_settings_.stop = threads().stop_token();
  register_sync_commands(router_, sync_command_parts(),
                         [this] { spawn_change_listener(sync_loop_parts()); });
  register_share_commands(router_, sync_command_parts());
  register_mstodo_commands(router_, mstodo_addresses_);
  sink_ = router_sink(router_, services_, [this](std::function<void()> work) {
    workers_->spawn([this, work = std::move(work)] {
      work();
      idle_trim_.note_activity();
    });
  });
}

Shell::~Shell() {
  if (!shut_) shut_down();
  // The threads work on what this object owns (the store, the sync state, the paths): it may
  // go only once they have ended. Freed under them, it took the process down later, somewhere
  // else, or wrote through a freed statement.
  if (const auto left = threads().stop(kThreadsEndBeforeFree); !left.empty()) {
    std::fprintf(stderr, "shell: %s; stopping the process rather than freeing what they use\n",
                 threads_left_text(left, kThreadsEndBeforeFree).c_str());
    std::abort();
  }
}

int Shell::run() {
  LaunchOptions options;
  options.args = env_.args;
  options.app_id = "com.mirel.brindo";
  options.single_instance = !test_instance();
  options.quit_switch = std::string(kQuitSwitch);
  options.main_window = main_window_spec();
  return platform().run(options, *this);
}

void Shell::shut_down(std::chrono::milliseconds bound) {
  BRINDO_CHECK(std::this_thread::get_id() == main_thread_);
  BRINDO_CHECK(!shut_);
  shut_ = true;
  ending_ = true;
  // Before the threads stop: a sync run or long poll in flight ends now instead of at its
  // deadline.
  parts_.sync.stop();
  if (const auto left = threads().stop(bound); !left.empty())
    report_failure("quit: ", Error(threads_left_text(left, bound)));
  close_store();
}

void Shell::close_store() {
  BRINDO_CHECK(std::this_thread::get_id() == main_thread_);
  ending_ = true;
  workers_.reset();
  if (app_ == nullptr || closed_) return;
  closed_.emplace(app_->shared().lock(kClosingHolder));
  if (closed_->poisoned()) return;
  Store& store = **closed_;
  // Closing the last connection would write the log back too; another one (the checkpoint or
  // backup thread's, an MCP server's) may still be open.
  report_if_failed("checkpoint: ", checkpoint_wal_truncate(store));
  store.conn = Connection();
}

void Shell::adopt(OpenedStore opened, std::unique_ptr<SyncState> sync) {
  data_folder_ = std::move(opened.data_folder);
  db_path_ = std::move(opened.db);
  files_dir_ = std::move(opened.files_dir);
  app_ = std::move(opened.app);
  services_.app = app_.get();
  services_.tapped = &tapped_;
  services_.files = &files_dir_;
  services_.imports = &imports_;
  sync_ = std::move(sync);
}

SyncCommandParts Shell::sync_command_parts() {
  return {[this] { return sync_.get(); }, files_dir_};
}

ReminderDesk Shell::reminder_desk() {
  return {platform(),   clock(),       app_.get(),
          env_.program, recent_links_, tapped_,
          on_screen_,   snoozes_,      [this] { return reminder_logo(); }};
}

SyncLoopParts Shell::sync_loop_parts() {
  return {clock(), threads(), platform(), sync_backend(), *app_, *sync_, files_dir_};
}

Result<std::filesystem::path> Shell::data_folder() const {
  if (data_folder_) return *data_folder_;
  return env_.data_folder();
}

std::optional<std::filesystem::path> Shell::reminder_logo() {
  std::call_once(logo_once_, [this] {
    if (auto folder = data_folder()) logo_ = write_reminder_logo(platform(), *folder);
  });
  return logo_;
}

void Shell::on_ready() {
  BRINDO_CHECK(std::this_thread::get_id() == main_thread_);
  // "--quit" with no program running: nothing to end, nothing to start.
  if (has_switch(env_.args, kQuitSwitch)) {
    if (platform().has_window(window_label::kMain))
      report_if_failed("--quit: ", platform().hide_window(window_label::kMain));
    return platform().quit(0);
  }
  if (auto done = start(); !done) {
    report_failure(kSetupFailed, done.error());
    platform().tell_start_failure(std::string(kSetupFailed) + done.error().full());
    platform().quit(kFailedStart);
  }
}

Status Shell::start() {
  BRINDO_CHECK(!started_);
  started_ = true;
  StartState state = BRINDO_TRY(open_start_state(env_, platform(), clock(), test_instance()));
  adopt(std::move(state.opened), std::move(state.sync));
  return start_jobs(*this, state.jobs);
}

void Shell::on_command(CommandCall call) {
  if (ending_) return call.reply(fail(std::string(kEndingMessage)));
  sink_(std::move(call));
}

bool Shell::on_close_requested(std::string_view label) {
  return brindo::on_close_requested(platform(), label, test_instance(),
                                    [this] { return data_folder(); });
}

void Shell::on_window_destroyed(std::string_view label) {
  brindo::on_window_destroyed(platform(), label);
}

void Shell::on_tray_menu(std::string_view item_id) { brindo::on_tray_menu(platform(), item_id); }

void Shell::on_tray_pointer(const TrayPointer& event) {
  brindo::on_tray_pointer(platform(), event);
}

void Shell::on_shortcut(const Shortcut& shortcut, bool pressed) {
  on_capture_shortcut(platform(), shortcut, pressed);
}

void Shell::on_second_instance(const std::vector<std::string>& args, const std::filesystem::path&) {
  brindo::on_second_instance(reminder_desk(), args);
}

}  // namespace brindo
