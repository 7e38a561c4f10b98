#pragma once
// One snapshot of the database into a file.

#include <filesystem>

#include "core/base/error.h"
#include "core/store/sqlite.h"

namespace brindo {

// Writes a complete copy of the database behind `conn` to `destination` with vacuum_into,
// which reads in one read transaction and so gives a consistent copy while other connections
// write, without ever waiting for their write lock: `conn` may be opened for reading alone
// (open_store_reader). Runs outside every transaction of `conn`. Missing folders above
// `destination` are created. The copy is written to a temporary file of its own beside the
// destination (partial_pattern), readable and writable by its owner only (it holds the sync
// secret), checked with SQLite's quick check and, when whole and sound, synced, renamed and its
// folder synced. Whatever fails before the rename, the temporary file goes, and the database is
// never changed.
//
// Errors: "creating <folder>" over the system's error when a folder cannot be made; "backing up
// to <temporary file>" over the database's (or the system's) error when the copy cannot be
// written, and over "the new copy fails its check (<problem>), so the older backups stay as they
// are" (kind kCorrupt) when the copy is damaged (a damaged database gives a damaged copy, or none:
// then SQLite's own error, kind kCorrupt too); the system's error alone when the sync or the
// rename fails (a folder that cannot be synced fails with the snapshot in place).
[[nodiscard]] Status write_backup(Connection& conn, const std::filesystem::path& destination);

}  // namespace brindo
