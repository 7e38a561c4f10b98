#pragma once
// Keeps a connection's write-ahead log to a bound without holding up its commits. A passive
// checkpoint copies what it can and never starts the log over, so while writes keep coming the
// log only grows; past the bound a commit asks a thread of the bound's own for a checkpoint,
// which on a connection of its own first copies what it can beside the writes, then starts the
// log over and cuts the file to nothing, waiting only briefly for other connections' readers
// and writers.

#include <chrono>
#include <cstdint>

#include "core/base/error.h"
#include "core/store/sqlite.h"

namespace brindo {

inline constexpr std::int64_t kWalBoundBytes = std::int64_t{64} << 20;
// What a log file that starts over is cut back to at its next commit (journal_size_limit).
inline constexpr std::int64_t kWalKeptBytes = std::int64_t{4} << 20;
// How long the bound's checkpoint waits for other connections (its busy timeout), and so the
// longest a commit waits behind its last step, before it leaves the rest for a later try.
inline constexpr std::chrono::milliseconds kWalBoundWait{20};

// "PRAGMA journal_size_limit" at kWalKeptBytes: a log that starts over is cut back at its next
// commit, and the last connection to close removes it.
[[nodiscard]] Status limit_wal_file(Connection& conn);

// After a commit of `conn` that leaves more than `bound` bytes in the log: the checkpoint above,
// on its thread (started here, ended with a connection of its own when `conn` closes), the
// commit going on at once. When other connections keep it from finishing, the next try waits
// until the log has grown by another quarter of the bound. Replaces any other commit hook of
// the connection, SQLite's automatic checkpoints among them (so it suits a connection that has
// those off). Fails, installing nothing, when the page size cannot be read or the database file
// cannot be opened again (a database without a file of its own).
[[nodiscard]] Status bound_wal(Connection& conn, std::int64_t bound = kWalBoundBytes);

// The bound that bound_wal keeps `conn`'s log to, in bytes of whole frames; 0 when none does.
std::int64_t wal_bound_of(const Connection& conn);

// The size of the write-ahead log beside the database at `db_path` (0 when there is none).
std::int64_t wal_file_size(const std::string& db_path);

}  // namespace brindo
