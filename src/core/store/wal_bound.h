#pragma once
// Keeps a connection's write-ahead log to a bound without holding up its commits. SQLite starts
// the log over at the first write after a checkpoint that copied all of it (no reader still
// reading from it), but a passive checkpoint copies only what the log held when it began, so
// while writes keep coming the log only grows. Past the bound a commit asks a thread of the
// bound's own to copy the log, pass after pass on a connection of its own beside the writes,
// until a pass finds little new; a later commit copies that little on its own connection and
// its next write starts the log over. Nothing waits for the writer's lock or for readers.

#include <cstdint>

#include "core/base/error.h"
#include "core/store/sqlite.h"

namespace brindo {

inline constexpr std::int64_t kWalBoundBytes = std::int64_t{64} << 20;
// What a log file that starts over is cut back to at its next commit (journal_size_limit), on
// a connection without a bound.
inline constexpr std::int64_t kWalKeptBytes = std::int64_t{4} << 20;

// "PRAGMA journal_size_limit" at kWalKeptBytes: a log that starts over is cut back at its next
// commit, and the last connection to close removes it.
[[nodiscard]] Status limit_wal_file(Connection& conn);

// After a commit of `conn` that leaves more than `bound` bytes in the log: the copying above, on
// its thread (started here, ended with a connection of its own when `conn` closes), the commit
// going on at once; the commit that copies the rest waits for about a megabyte's copy, and
// commits past twice the bound wait for the thread (at most a second each). When a reader of
// another connection keeps the log from being copied, the next try waits until the log has
// grown by another quarter of the bound. The log's file is written again from its start and
// cut back (journal_size_limit) only past twice the bound. Replaces any other commit hook of
// the connection, SQLite's automatic checkpoints among them (so it suits a connection that has
// those off). Fails, installing nothing, when the page size cannot be read or the database file
// cannot be opened again (a database without a file of its own).
[[nodiscard]] Status bound_wal(Connection& conn, std::int64_t bound = kWalBoundBytes);

// The bound that bound_wal keeps `conn`'s log to, in bytes of whole frames; 0 when none does.
std::int64_t wal_bound_of(const Connection& conn);

// The size of the write-ahead log beside the database at `db_path` (0 when there is none).
std::int64_t wal_file_size(const std::string& db_path);

}  // namespace brindo
