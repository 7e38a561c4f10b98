#pragma once
// with_store: the one frame in which a command uses the store. In order:
//   1. read the holder label (the code about to be waited for, or the last user of the store);
//   2. wait for the store lock; a poisoned lock fails at once with
//      "poisoned lock: another task failed inside" and nothing else happens;
//   3. record the holder label "a command", note the highest transaction sequence number;
//   4. run the operation; while it fails with an error of kind busy anywhere in its chain
//      (SQLite found the database locked or busy), sleep 250 ms (holding the store lock) and
//      run it again, until 60 whole seconds have passed since the lock was taken; any other
//      error ends it at once;
//   5. whatever the outcome, publish the highest sequence number in last_txn_seq and, when it
//      grew, wake the sync loop;
//   6. when the caller asks (`mark`), add to it what the step wrote under this device
//      (stored_mark.h), read while the lock is still held;
//   7. hand slow.log "command at line <line>", the holder of step 1, the wait and the run;
//   8. release the lock.
// A failure comes back as its outermost message alone (the page's text, with its kind); the
// whole chain is written to standard error first as "command at line <line> failed: <chain>".
//
// The operation may run several times, so it must not consume its inputs, and each run must
// leave nothing behind when it fails (a Txn rolls back when released without a commit).
// An exception that leaves the operation poisons the store lock and passes through.
//
// Blocks the calling thread throughout; call it from a worker, never from the thread that
// delivers page calls.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "commands/store_access/app_state.h"
#include "commands/store_access/stored_mark.h"
#include "core/base/error.h"
#include "core/store/store.h"

namespace brindo {

inline constexpr std::string_view kPoisonedStoreMessage =
    "poisoned lock: another task failed inside";
inline constexpr std::chrono::milliseconds kBusyRetryInterval{250};
// A retry starts only while the whole seconds since the lock was taken are at most this.
inline constexpr std::int64_t kBusyRetryLastSecond = 59;

// True when the error or one beneath it is of kind busy.
bool is_busy_error(const Error& error);

// "command at line <line>".
std::string command_timing_label(int line);

// The frame without the value: runs `attempt` as described above; `mark` may be null.
[[nodiscard]] Status run_store_step(AppState& state, int line,
                                    const std::function<Status(Store&)>& attempt,
                                    StoredMark* mark = nullptr);

namespace store_detail {
template <class R>
struct StepValue;
template <class T>
struct StepValue<Result<T>> {
  using type = T;
};
}  // namespace store_detail

// Runs `op` (Store& -> Result<T> or Status) in the frame; gives its value or the error with
// the outermost message alone. What it wrote is added to `mark` when that is not null.
template <class Op>
auto with_store(AppState& state, int line, Op&& op, StoredMark* mark = nullptr)
    -> Result<typename store_detail::StepValue<std::invoke_result_t<Op&, Store&>>::type> {
  using T = typename store_detail::StepValue<std::invoke_result_t<Op&, Store&>>::type;
  if constexpr (std::is_void_v<T>) {
    return run_store_step(
        state, line, [&op](Store& store) -> Status { return op(store); }, mark);
  } else {
    std::optional<T> value;
    BRINDO_TRY(run_store_step(
        state, line,
        [&op, &value](Store& store) -> Status {
          auto result = op(store);
          if (!result) return std::unexpected(std::move(result).error());
          value.emplace(std::move(*result));
          return {};
        },
        mark));
    return std::move(*value);
  }
}

}  // namespace brindo
