#include "core/store/wal_bound.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace brindo {
namespace {

using Clock = std::chrono::steady_clock;

struct WalBound;

// The bounds in force, by the connection whose log they keep, for wal_bound_of.
std::mutex g_bounds_mutex;
std::map<const sqlite3*, const WalBound*> g_bounds;

void forget(const WalBound* bound);

// The checkpoints that keep the log to its bound, on a thread and a connection of their own: a
// commit past the bound only asks for one, and the copying, the long part, goes on beside the
// commits.
struct WalBound {
  std::int64_t bound_frames = 0;
  std::int64_t frame_bytes = 0;
  std::int64_t retry_step = 0;
  // After a checkpoint that other connections kept from finishing: the log's frames at which to
  // ask again (0: at the next commit past the bound).
  std::atomic<std::int64_t> retry_at = 0;
  // Set while the thread waits for the writer's lock to start the log over: a commit then lets it
  // have the lock before the next one takes it (a writer without pause would never leave it free
  // long enough otherwise).
  std::atomic<bool> wants_turn = false;
  Clock::time_point give_up_at{};  // of the thread's wait for the lock and for readers

  Connection conn;
  std::mutex mutex;  // guards what follows
  std::condition_variable changed;
  bool requested = false;
  bool stopping = false;
  std::thread thread;

  explicit WalBound(Connection c) : conn(std::move(c)) {}
  ~WalBound() {
    forget(this);
    {
      const std::lock_guard lock(mutex);
      stopping = true;
    }
    changed.notify_all();
    if (thread.joinable()) thread.join();
  }

  // On the committing thread: asks for a checkpoint, without waiting for it.
  void ask() {
    {
      const std::lock_guard lock(mutex);
      if (requested) return;
      requested = true;
    }
    changed.notify_all();
  }

  // On the committing thread, its commit done: lets the thread start the log over first, waiting
  // no longer than the thread waits for the lock itself.
  void give_turn() {
    std::unique_lock lock(mutex);
    changed.wait_until(lock, Clock::now() + 2 * kWalBoundWait, [this] { return !wants_turn; });
  }

  // On the committing thread, the log past twice its bound: the thread is not keeping up with
  // the writes, which then wait for its checkpoint, at most a second.
  void wait_for_checkpoint() {
    std::unique_lock lock(mutex);
    changed.wait_until(lock, Clock::now() + std::chrono::seconds(1), [this] { return !requested; });
  }

  // Tries again every 100 µs until give_up_at: for the writer's lock between two commits, then
  // for the readers that still read from the log.
  static int busy(void* arg, int) {
    if (Clock::now() >= static_cast<WalBound*>(arg)->give_up_at) return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    return 1;
  }

  // Copies what it can while commands go on writing (passive: it waits for no one), then takes
  // the writer's lock for what came meanwhile, starts the log over and cuts it to nothing.
  void checkpoint() {
    sqlite3* db = conn.handle();
    int log_frames = 0;
    int copied = 0;
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log_frames, &copied);
    give_up_at = Clock::now() + kWalBoundWait;
    wants_turn = true;
    const int rc =
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &log_frames, &copied);
    {
      const std::lock_guard lock(mutex);
      wants_turn = false;
      requested = false;
    }
    changed.notify_all();
    // A reader of another connection, or a long transaction, kept it from finishing: again once
    // the log has grown by another step.
    retry_at = rc == SQLITE_OK ? 0 : std::max(log_frames, copied) + retry_step;
  }

  void run() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return requested || stopping; });
      if (stopping) return;
      lock.unlock();
      checkpoint();
      lock.lock();
    }
  }
};

void forget(const WalBound* bound) {
  const std::lock_guard lock(g_bounds_mutex);
  std::erase_if(g_bounds, [bound](const auto& entry) { return entry.second == bound; });
}

int on_commit(void* arg, sqlite3*, const char*, int frames) {
  auto& bound = *static_cast<WalBound*>(arg);
  if (bound.wants_turn) bound.give_turn();
  if (frames < bound.bound_frames) {
    bound.retry_at = 0;  // started over since the last try
    return SQLITE_OK;
  }
  if (frames >= bound.retry_at) bound.ask();
  if (frames >= 2 * bound.bound_frames) bound.wait_for_checkpoint();
  return SQLITE_OK;
}

}  // namespace

Status limit_wal_file(Connection& conn) {
  return conn.execute_batch("PRAGMA journal_size_limit = " + std::to_string(kWalKeptBytes));
}

Status bound_wal(Connection& conn, std::int64_t bound) {
  const auto page = BRINDO_TRY(conn.query_value<std::int64_t>("PRAGMA page_size"));
  const char* file = sqlite3_db_filename(conn.handle(), "main");
  if (file == nullptr || *file == '\0') return fail("the database has no file of its own");
  auto checkpoints = BRINDO_TRY(
      Connection::open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI));
  // Each frame is a page with a 24-byte header.
  const std::int64_t frame = page + 24;
  auto state = std::make_shared<WalBound>(std::move(checkpoints));
  state->bound_frames = std::max<std::int64_t>(1, bound / frame);
  state->frame_bytes = frame;
  state->retry_step = std::max<std::int64_t>(1, state->bound_frames / 4);
  // A connection learns that the file keeps a log at its first read; until then it would take
  // every checkpoint for one of a file without a log, and do nothing.
  BRINDO_TRY(state->conn.query_value<std::int64_t>("SELECT COUNT(*) FROM sqlite_master"));
  sqlite3_busy_handler(state->conn.handle(), &WalBound::busy, state.get());
  state->thread = std::thread([raw = state.get()] { raw->run(); });
  sqlite3_wal_hook(conn.handle(), on_commit, state.get());
  {
    const std::lock_guard lock(g_bounds_mutex);
    g_bounds[conn.handle()] = state.get();
  }
  conn.keep_until_closed(std::move(state));
  return {};
}

std::int64_t wal_bound_of(const Connection& conn) {
  const std::lock_guard lock(g_bounds_mutex);
  const auto it = g_bounds.find(conn.handle());
  return it == g_bounds.end() ? 0 : it->second->bound_frames * it->second->frame_bytes;
}

std::int64_t wal_file_size(const std::string& db_path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(db_path + "-wal", ec);
  return ec ? 0 : static_cast<std::int64_t>(size);
}

}  // namespace brindo
