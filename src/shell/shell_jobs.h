#pragma once
// Every kind of thread the shell starts, and what quitting (Shell::shut_down) does to it. Each is
// started through the shell's ThreadGroup (core/base/thread_group.h); quitting asks them all to
// stop, waits kThreadsEndBound for them and names on standard error those it left.

#include "core/base/thread_group.h"

namespace brindo::shell_job {

// Sleeps end at the stop; a checkpoint in progress ends first.
inline constexpr JobKind kCheckpoint{"checkpoint", AtQuit::kStopped};
// The wake channel's wait ends at the stop; a sync run in flight ends at once, its transfer
// stopped through SyncBackend::stop.
inline constexpr JobKind kSyncLoop{"sync loop", AtQuit::kStopped};
// Its long poll is stopped through SyncBackend::stop, its pauses end at the stop.
inline constexpr JobKind kChangeListener{"change listener", AtQuit::kStopped};
inline constexpr JobKind kWatcher{"outside-change watcher", AtQuit::kStopped};
// A pass in progress (a few store steps and notifications) ends first.
inline constexpr JobKind kReminderCheck{"reminder check", AtQuit::kStopped};
// A backup pass in progress runs to its end, so that no snapshot is left half written; the
// hourly wait ends at the stop.
inline constexpr JobKind kBackup{"backup", AtQuit::kFinished};
inline constexpr JobKind kIdleTrim{"memory trim", AtQuit::kStopped};
// Snoozes not yet due are dropped with the process, as every snooze is.
inline constexpr JobKind kSnoozes{"snoozed reminders", AtQuit::kStopped};

}  // namespace brindo::shell_job
