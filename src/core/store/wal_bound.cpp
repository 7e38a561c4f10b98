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

// The thread leaves the rest of the log to a commit once its passes find no more new frames
// than this (a megabyte of 4 KiB pages) and take no longer than kQuickPass; a commit copies the
// rest when it is no more than four times this.
constexpr std::int64_t kFinishFrames = 256;
constexpr std::chrono::milliseconds kQuickPass{20};

// The bounds in force, by the connection whose log they keep, for wal_bound_of.
std::mutex g_bounds_mutex;
std::map<const sqlite3*, const WalBound*> g_bounds;

void forget(const WalBound* bound);

// The checkpoints that keep the log to its bound. Starting the log over is left to the writer:
// SQLite starts it over at the first write after a checkpoint that copied all of it, when no
// reader still reads from it, at no cost to that write. A passive checkpoint copies what was in
// the log when it began, so beside a writer that does not pause it never copies all of it; the
// copying, the long part, therefore goes on here, on a thread and a connection of their own, pass
// after pass until a pass finds little new, and a commit then copies that little itself, on its
// own connection, with no commit able to come in between. Nothing ever waits for the writer's
// lock or for readers: a reader that keeps the log from being copied only puts the next try off.
struct WalBound {
  std::int64_t bound_frames = 0;
  std::int64_t frame_bytes = 0;
  std::int64_t retry_step = 0;
  // After a checkpoint that a reader kept from copying all: the log's frames at which to ask
  // again (0: at the next commit past the bound).
  std::atomic<std::int64_t> retry_at = 0;
  // Set by the thread once a pass found little new: the frames copied so far, for the next
  // commit to copy the rest; 0 when the thread has not got there.
  std::atomic<std::int64_t> copied_by_thread = 0;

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

  // On the committing thread: asks for the passes, without waiting for them.
  void ask() {
    {
      const std::lock_guard lock(mutex);
      if (requested) return;
      requested = true;
    }
    changed.notify_all();
  }

  // On the committing thread, the log past twice its bound: the thread is not keeping up with
  // the writes, which then wait for its passes, at most a second.
  void wait_for_passes() {
    std::unique_lock lock(mutex);
    changed.wait_until(lock, Clock::now() + std::chrono::seconds(1), [this] { return !requested; });
  }

  // Passes beside the commits until the log starts over, or until a reader keeps the rest from
  // being copied. Each pass copies what came during the one before, so they shorten while the
  // copying outruns the writes. A pass that finds nothing new has copied all: the next write
  // starts the log over, unless a commit came in the meantime. Once the passes copy little and
  // quickly but commits keep coming in between, the next commit copies the rest (it waits about
  // as long as such a pass, so not while the disk is slow). When the passes do not get there,
  // the next commit past the bound asks again.
  void copy_beside_commits() {
    constexpr int kMostPasses = 12;
    constexpr int kLittlePasses = 4;
    int copied_before = 0;
    int little_passes = 0;
    for (int pass = 0; pass < kMostPasses; ++pass) {
      int log_frames = 0;
      int copied = 0;
      const auto start = Clock::now();
      const int rc = sqlite3_wal_checkpoint_v2(conn.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                               &log_frames, &copied);
      if (rc == SQLITE_BUSY) {  // another connection's checkpoint: after it
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      if (rc != SQLITE_OK) return;
      if (log_frames < copied_before) return;  // started over since the pass before
      if (copied < log_frames && copied <= copied_before) {
        // A reader keeps the rest: most often one of the connection's own, done in a moment.
        if (pass + 1 < kMostPasses) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          continue;
        }
        retry_at = log_frames + retry_step;
        return;
      }
      if (copied == log_frames && log_frames == copied_before) return;  // nothing new
      if (copied == log_frames && log_frames - copied_before <= kFinishFrames &&
          Clock::now() - start <= kQuickPass && ++little_passes == kLittlePasses) {
        copied_by_thread = std::max(copied, 1);
        return;
      }
      copied_before = copied;
    }
  }

  void run() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return requested || stopping; });
      if (stopping) return;
      lock.unlock();
      copy_beside_commits();
      lock.lock();
      requested = false;
      changed.notify_all();
    }
  }
};

void forget(const WalBound* bound) {
  const std::lock_guard lock(g_bounds_mutex);
  std::erase_if(g_bounds, [bound](const auto& entry) { return entry.second == bound; });
}

// On the committing thread, after the thread's passes: copies the rest of the log on the
// committing connection (a megabyte or so: no other commit of it can come meanwhile), so that
// its next write starts the log over.
void finish_copy(WalBound& bound, sqlite3* db) {
  int log_frames = 0;
  int copied = 0;
  const int rc =
      sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log_frames, &copied);
  if (rc == SQLITE_BUSY) return;  // another connection's checkpoint: at the next commit
  bound.copied_by_thread = 0;
  if (rc == SQLITE_OK && copied < log_frames) bound.retry_at = log_frames + bound.retry_step;
}

int on_commit(void* arg, sqlite3* db, const char*, int frames) {
  auto& bound = *static_cast<WalBound*>(arg);
  if (frames < bound.bound_frames) {
    bound.retry_at = 0;  // started over since the last try
    bound.copied_by_thread = 0;
    return SQLITE_OK;
  }
  const bool over = frames >= 2 * bound.bound_frames;
  if (over) {
    bound.ask();
    bound.wait_for_passes();
  }
  // Past twice the bound the writes outrun the thread: this commit copies all the rest.
  const std::int64_t copied = bound.copied_by_thread;
  if (over || (copied > 0 && frames - copied <= 4 * kFinishFrames)) {
    finish_copy(bound, db);
  } else if (frames >= bound.retry_at) {
    bound.copied_by_thread = 0;  // the writes outran the last pass: more of them
    bound.ask();
  }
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
  // A log that starts over is written again from the start of its file, which is cut back only
  // past twice the bound (after one long transaction): cutting tens of megabytes off a file
  // takes tens of milliseconds, which the commit that starts the log over would wait for.
  BRINDO_TRY(conn.execute_batch("PRAGMA journal_size_limit = " + std::to_string(2 * bound)));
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
