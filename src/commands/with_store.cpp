/*
 * Runs one command's work on the shared store under its lock, repeats it while the database
 * reports itself locked or busy, then publishes the newest transaction number and logs the time
 * taken.
 */
#include "commands/with_store.h"

#include "commands/txn_seq.h"

namespace brindo {

bool is_busy_error(const Error& error) {
  const std::string full = error.full();
  return full.find("database is locked") != std::string::npos ||
         full.find("database is busy") != std::string::npos;
}

std::string command_timing_label(int line) {
  return "command at line " + std::to_string(line);
}

Status run_store_step(AppState& state, int line, const std::function<Status(Store&)>& attempt) {
  const MonotonicClock& clock = state.monotonic_clock();
  // Read before locking, so that the slow log gets the holder this step waited for and not the
  // step itself.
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
    // Whole seconds, rounded down: 4.9 counts as 4. `attempt` can run several times, so it must
    // bear repeating.
    if (elapsed.count() > kBusyRetryLastSecond) break;
    if (!is_busy_error(outcome.error())) break;
    clock.sleep_for(kBusyRetryInterval);
  }
  if (!outcome) outcome = fail(outcome.error().message());

  // Done after a failed step too; sync wakes only when the number grew.
  const std::int64_t seq1 = max_txn_seq(store);
  state.last_txn_seq().store(seq1);
  if (seq1 > seq0) state.wake_sync();
  state.slow_log().log_slow(command_timing_label(line), holder, waited, clock.now() - t1);
  return outcome;
}

}  // namespace brindo
