#include "core/store/wal_bound.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

namespace brindo {
namespace {

struct WalBound {
  std::int64_t bound_frames = 0;
  std::int64_t retry_step = 0;
  // After a checkpoint that other connections kept from finishing: the log's frames at which to
  // try again (0: at the next commit past the bound).
  std::int64_t retry_at = 0;
  int busy_timeout_ms = 0;  // the connection's own, put back after the checkpoint
};

int on_commit(void* arg, sqlite3* db, const char* schema, int frames) {
  auto& bound = *static_cast<WalBound*>(arg);
  if (frames < bound.bound_frames) {
    bound.retry_at = 0;  // started over since the last try
    return SQLITE_OK;
  }
  if (frames < bound.retry_at) return SQLITE_OK;
  sqlite3_busy_timeout(db, static_cast<int>(kWalBoundWait.count()));
  int log_frames = 0;
  int copied = 0;
  const int rc =
      sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_TRUNCATE, &log_frames, &copied);
  sqlite3_busy_timeout(db, bound.busy_timeout_ms);
  bound.retry_at = rc == SQLITE_OK ? 0 : frames + bound.retry_step;
  // A failed checkpoint leaves the commit as it is: it is not the commit's failure.
  return SQLITE_OK;
}

}  // namespace

Status limit_wal_file(Connection& conn) {
  return conn.execute_batch("PRAGMA journal_size_limit = " + std::to_string(kWalKeptBytes));
}

Status bound_wal(Connection& conn, std::int64_t bound) {
  const auto page = BRINDO_TRY(conn.query_value<std::int64_t>("PRAGMA page_size"));
  // Each frame is a page with a 24-byte header.
  const std::int64_t frame = page + 24;
  auto state = std::make_shared<WalBound>();
  state->bound_frames = std::max<std::int64_t>(1, bound / frame);
  state->retry_step = std::max<std::int64_t>(1, state->bound_frames / 4);
  state->busy_timeout_ms = conn.busy_timeout_ms();
  sqlite3_wal_hook(conn.handle(), on_commit, state.get());
  conn.keep_until_closed(std::move(state));
  return {};
}

std::int64_t wal_file_size(const std::string& db_path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(db_path + "-wal", ec);
  return ec ? 0 : static_cast<std::int64_t>(size);
}

}  // namespace brindo
