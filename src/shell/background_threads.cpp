/*
 * Runs the program's periodic work, one loop per thread, each ending when the shared clock says it
 * is stopping. The watcher and the reminder check borrow the application's store through
 * use_store, while the checkpoint and the backup work from the database path. What a loop
 * remembers between passes lives in its own local variables, so only the objects passed in are
 * shared between threads. Failures are reported and the loop goes on to its next pass.
 */
#include "shell/background_threads.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <string>

#include "commands/page_events.h"
#include "commands/store_access/slow_log.h"
#include "core/attach/files_mirror.h"
#include "core/remind/due_reminders.h"
#include "core/remind/move_on.h"
#include "core/remind/remind_seen.h"
#include "core/store/store_holder.h"
#include "core/store/txn_seq.h"
#include "core/time/local_zone.h"
#include "shell/database_check.h"
#include "shell/failure_line.h"
#include "shell/reminder_toasts.h"
#include "shell/store_use.h"

namespace brindo {
namespace {

using std::chrono::seconds;

constexpr auto kCheckpointEvery = seconds(30);
constexpr auto kWatcherEvery = seconds(3);
constexpr auto kReminderCheckEvery = seconds(20);
constexpr auto kMoveOnAfter = seconds(300);
// Ten minutes, a plain number because it is compared with a difference of wall clock milliseconds.
constexpr std::int64_t kSaveCheckAfterMs = 600'000;
constexpr auto kBackupEvery = seconds(3600);

// Measures from `since` up to this call, so it belongs right after the work being timed.
void log_background(AppState& app, const ShellClock& clock, std::string_view label,
                    MonotonicClock::TimePoint since) {
  app.slow_log().log_slow(label, kBackgroundHolder, {}, clock.now() - since);
}

// The reminder check's own bookkeeping, kept across passes.
struct ReminderCheck {
  std::optional<MonotonicClock::TimePoint> last_move_on;
  std::optional<UtcInstant> since;  // the end of the span already looked at
  std::optional<UtcInstant> last_saved;
};

void move_on_step(const ReminderDesk& desk, ReminderCheck& check) {
  const ShellClock& clock = desk.clock;
  // The interval is taken from the monotonic clock, so setting the wall clock does not disturb it;
  // the day to move on to comes from the wall clock. Exactly 300 s still waits.
  if (check.last_move_on && clock.now() - *check.last_move_on <= kMoveOnAfter) return;
  // Set before the work, so a failed attempt also waits out the interval.
  check.last_move_on = clock.now();
  use_store(desk.app, holder_label::kRemindersMoveOn, [&](Store& store) {
    auto t = clock.now();
    report_if_failed("reminders not moved on: ",
                     move_reminders_on(store, local_today(clock.wall())));
    log_background(*desk.app, clock, timing_label::kRemindersMoveOn, t);
  });
}

void reminder_pass(const ReminderDesk& desk, const std::filesystem::path& db,
                   ReminderCheck& check) {
  const ShellClock& clock = desk.clock;
  move_on_step(desk, check);
  // Taken once, before the store is used: it ends this span and starts the next, so that
  // consecutive spans meet without a gap.
  UtcInstant now{clock.wall().now_ms()};
  std::vector<DueReminder> due;
  RemindStyle style = RemindStyle::Stay;
  use_store(desk.app, holder_label::kReminderCheck, [&](Store& store) {
    auto t = clock.now();
    // Later passes go on from the last one. The first pass starts from the saved time and so finds
    // what fell due while the program was not running. With no saved time nothing is looked up,
    // and the spans begin at now.
    std::optional<UtcInstant> from = check.since;
    if (!from) {
      if (auto saved = read_remind_seen(store); saved) from = *saved;
    }
    bool due_failed = false;
    // An empty or backward span, as after the wall clock was set back, is not looked up.
    if (from && *from < now) {
      if (auto found = due_reminders(store, *from, now); found) {
        due = std::move(*found);
      } else {
        due_failed = true;
      }
    }
    log_background(*desk.app, clock, timing_label::kReminderCheck, t);
    if (!due_failed) style = read_remind_style(store);
  });
  check.since = now;
  // Saves on the first pass, whenever something fell due, and otherwise once more than ten minutes
  // have passed. At one pass every 20 s, that spares the database a write on most quiet passes.
  if (!due.empty() || !check.last_saved || now.ms - check.last_saved->ms > kSaveCheckAfterMs) {
    check.last_saved = now;
    auto t = clock.now();
    report_if_failed("reminder time not saved: ", write_remind_seen(db, now));
    log_background(*desk.app, clock, timing_label::kReminderTimeSaved, t);
  }
  // Shown only after the store callback has returned; `due` and `style` carry its findings out.
  for (const auto& reminder : due) show_reminder(desk, reminder.id, reminder.title, style, false);
  take_down_stale_toasts(desk);
}

// What the backup thread keeps across its passes.
struct BackupMemory {
  bool checked = false;  // the database's look for damage at start is done
  // The folders whose last pass failed for damage, already said: said again only after a
  // success in between, not every hour.
  std::set<std::filesystem::path> damage_said;
};

// The parts of the program the backup thread uses.
struct BackupParts {
  const ShellClock& clock;
  Platform& platform;
  Backups& backups;
  AppState& app;
};

void backup_pass(const BackupParts& parts, const std::filesystem::path& db,
                 const std::vector<BackupFolder>& folders, const std::filesystem::path& files,
                 BackupMemory& memory) {
  const ShellClock& clock = parts.clock;
  // A reader: the copy needs a read transaction alone, never the write lock another
  // connection may hold for a while.
  auto conn = open_store_reader(db.string());
  // The pass ends here without setting `checked`, so the look for damage waits for the first pass
  // that can open the database.
  if (!conn) {
    report_failure("backup failed: ", conn.error());
    return;
  }
  if (!memory.checked && !folders.empty()) {
    memory.checked = true;
    check_database_at_start(parts.platform, *conn, db, folders.front().folder);
  }
  auto t = clock.now();
  for (const auto& entry : folders) {
    // Read anew for each folder, so a pass that runs over midnight gives the later folders the new
    // date.
    std::string date = local_today_text(clock.wall());
    // One folder per call, so that each gets its own keep count and a result is surely about this
    // entry.
    for (const auto& result : parts.backups.backup_all(*conn, {entry.folder}, entry.keep, date)) {
      if (result) {
        // Damage is said when insert() really adds the folder. Over passes that end damaged,
        // damaged, good, damaged, the first and the fourth are reported. Errors of other kinds are
        // reported every time.
        memory.damage_said.erase(entry.folder);
      } else if (result.error().kind() != ErrorKind::kCorrupt ||
                 memory.damage_said.insert(entry.folder).second) {
        report_failure("backup failed: ", result.error());
      }
    }
    // Runs whether or not the snapshot succeeded, so damage in the database does not hold up the
    // copying of attachments.
    report_if_failed("file backup failed: ", copy_new_files(files, entry.folder / "files"));
  }
  log_background(parts.app, clock, timing_label::kBackup, t);
}

}  // namespace

void wal_checkpoint_loop(const ShellClock& clock, const std::filesystem::path& db) {
  while (!clock.stopping()) {
    clock.sleep_for(kCheckpointEvery);
    // A stop that came during the sleep ends the loop without one more checkpoint.
    if (clock.stopping()) return;
    report_if_failed("checkpoint: ", checkpoint_wal(db.string()));
  }
}

void outside_change_watcher(const ShellClock& clock, Platform& platform, AppState& app,
                            SyncState& sync) {
  // The first pass only learns where the log stands; an explicit flag rather than "the last
  // number seen is 0", so that the first change on a fresh database is not passed over.
  bool first_pass = true;
  while (!clock.stopping()) {
    clock.sleep_for(kWatcherEvery);
    if (clock.stopping()) return;
    std::optional<std::int64_t> seq;
    use_store(&app, holder_label::kWatcher, [&](Store& store) {
      auto t = clock.now();
      seq = max_txn_seq(store);
      log_background(app, clock, timing_label::kWatcher, t);
    });
    // Still empty when no number could be read. `first_pass` is then left alone, so the first
    // number that is read only sets the starting point.
    if (!seq) continue;
    // Stores the new number and gives back the one before in a single step. The number is the
    // application's, so a change already recorded there is not announced again: 41 after 41 does
    // nothing, 42 after 41 tells the page and wakes sync.
    std::int64_t old = app.last_txn_seq().exchange(*seq);
    if (first_pass) {
      first_pass = false;
      continue;
    }
    if (*seq > old) {
      (void)platform.emit(page_event::kSynced, Json(1));
      sync.wake();
    }
  }
}

void reminder_check_loop(const ReminderDesk& desk, const std::filesystem::path& db) {
  const ShellClock& clock = desk.clock;
  ReminderCheck check;
  while (!clock.stopping()) {
    // The work comes before the sleep, so reminders missed while the program was off show at
    // start, not 20 s later.
    reminder_pass(desk, db, check);
    clock.sleep_for(kReminderCheckEvery);
  }
}

void backup_loop(const ShellClock& clock, Platform& platform, Backups& backups, AppState& app,
                 const std::filesystem::path& db, const std::vector<BackupFolder>& folders,
                 const std::filesystem::path& files) {
  const BackupParts parts{clock, platform, backups, app};
  // Lives as long as the loop, so the look for damage is made once per run of the thread.
  BackupMemory memory;
  while (!clock.stopping()) {
    backup_pass(parts, db, folders, files, memory);
    clock.sleep_for(kBackupEvery);
  }
}

}  // namespace brindo
