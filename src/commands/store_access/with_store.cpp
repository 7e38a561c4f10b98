/*
 * Runs a store operation between two readings of the highest sequence number, all under one hold
 * of the store lock. The difference between the readings, not the outcome, decides whether the
 * sync loop is woken and the mark filled.
 */
#include "commands/store_access/with_store.h"

#include <iostream>

#include "core/store/txn_seq.h"

namespace brindo {

bool is_busy_error(const Error& error) {
  // Callers may have wrapped the busy error in others, so the whole chain is searched.
  for (const Error* e = &error; e != nullptr; e = e->cause())
    if (e->kind() == ErrorKind::kBusy) return true;
  return false;
}

std::string command_timing_label(int line) { return "command at line " + std::to_string(line); }

Status run_store_step(AppState& state, int line, const std::function<Status(Store&)>& attempt,
                      StoredMark* mark) {
  const MonotonicClock& clock = state.monotonic_clock();
  // Must be read before locking, because taking the lock records this command's own label.
  const std::string_view holder = state.shared().holder().get();
  const auto t0 = clock.now();
  StoreGuard guard = state.shared().lock(holder_label::kCommand);
  if (guard.poisoned()) return fail(std::string(kPoisonedStoreMessage));
  const auto waited = clock.now() - t0;
  const auto t1 = clock.now();
  Store& store = *guard;
  const std::int64_t seq0 = max_txn_seq(store);

  Status outcome;
  for (;;) {
    outcome = attempt(store);
    if (outcome) break;
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(clock.now() - t1);
    // Whole seconds since the lock was taken, so the wait for it does not count: at 59.9 s the
    // value is 59 and a retry is still allowed, at 60.0 s it is not. The check follows the
    // attempt, so the operation runs at least once.
    if (elapsed.count() > kBusyRetryLastSecond) break;
    if (!is_busy_error(outcome.error())) break;
    clock.sleep_for(kBusyRetryInterval);
  }
  if (!outcome && outcome.error().cause() != nullptr) {
    // The page gets the outermost message alone; the whole chain goes to standard error.
    std::cerr << command_timing_label(line) << " failed: " << outcome.error().full() << '\n';
    // Shortening waits until the loop is over, since the busy test needs the full chain.
    outcome = fail(outcome.error().outermost());
  }

  const std::int64_t seq1 = max_txn_seq(store);
  state.last_txn_seq().store(seq1);
  if (seq1 > seq0) state.wake_sync();
  if (mark != nullptr && seq1 > seq0) {
    // A failed read leaves the mark saying that something was stored, without its undo id.
    if (auto written = written_since(store, seq0)) {
      mark->add(std::move(*written));
    } else {
      WrittenSince unknown;
      unknown.wrote = true;
      mark->add(std::move(unknown));
    }
  }
  // The run time includes the retries and their sleeps.
  state.slow_log().log_slow(command_timing_label(line), holder, waited, clock.now() - t1);
  return outcome;
}

}  // namespace brindo
