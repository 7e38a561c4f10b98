#include "support/write_race.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace brindo::testing {
namespace {

// Signalled by SQLite's busy handler the first time the operation finds the lock taken.
struct Waiting {
  std::mutex mutex;
  std::condition_variable changed;
  bool waiting = false;
};

int on_busy(void* context, int /*attempts*/) {
  auto* state = static_cast<Waiting*>(context);
  {
    std::lock_guard lock(state->mutex);
    state->waiting = true;
  }
  state->changed.notify_all();
  sqlite3_sleep(1);
  return 1;  // keep waiting: the other writer commits soon
}

}  // namespace

Status run_while_other_writes(Store& store, Store& other,
                              const std::function<Status(Store&)>& operation,
                              const std::function<void(Txn&)>& interleave, TxnKind kind) {
  auto held = begin_txn(other, "Other writer", kind);
  if (!held) return fail(std::move(held).error());

  Waiting state;
  sqlite3_busy_handler(store.conn.handle(), on_busy, &state);
  Status result;
  std::thread runner([&] { result = operation(store); });
  {
    std::unique_lock lock(state.mutex);
    // Generous: only a broken operation that never asks for the lock runs into it.
    const bool asked =
        state.changed.wait_for(lock, std::chrono::seconds(60), [&] { return state.waiting; });
    EXPECT_TRUE(asked) << "the operation never waited for the write lock";
  }
  interleave(*held);
  auto committed = commit_txn(std::move(*held));
  runner.join();
  (void)store.conn.set_busy_timeout(kStoreBusyTimeoutMs);
  if (!committed) return fail(std::move(committed).error());
  return result;
}

}  // namespace brindo::testing
