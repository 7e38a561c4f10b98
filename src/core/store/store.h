#pragma once
// The store: the one open SQLite connection, this device's id and the clock. Opening it sets the
// connection up, creates or updates the layout, settles the schema version and the device id,
// restores the clock from `meta` and replays held changes.
//
// A Store is used by one thread at a time (its connection has no mutex of its own). Releasing
// it closes the connection. Transactions (txn.h) borrow it while they are open.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/base/wall_clock.h"
#include "core/store/hlc.h"
#include "core/store/sqlite.h"

namespace brindo {

// Read-write, create a missing file, URI file names allowed, no per-connection mutex.
inline constexpr int kStoreOpenFlags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
inline constexpr int kStoreBusyTimeoutMs = 15000;

struct Store {
  std::string device_id;  // 8 hexadecimal characters; the id written into changes and txns
  Connection conn;
  Hlc clock;
  // "Now" for clock ticks and creation times; never null. Tests put a fixed clock here.
  const WallClock* wall_clock = &SystemClock::instance();

  // UTC wall time in whole milliseconds.
  std::int64_t now_ms() const { return wall_clock->now_ms(); }
  // UTC wall time as "YYYY-MM-DDTHH:MM:SSZ".
  std::string now_rfc3339() const;
};

// Opens a connection to `path` with kStoreOpenFlags. A file it creates, and the -wal and -shm
// files SQLite makes beside it, are readable and writable by the owner only. Fails with
// SQLite's message.
[[nodiscard]] Result<Connection> open_store_connection(const std::string& path);

// Opens the database already at `path` for reading alone, as it is: no set-up, no layout, no
// write of any kind; busy timeout 15 s. Its reads take no write lock (in WAL mode another
// connection's write transaction never holds them up), so it suits a copy or a check beside the
// window's connection. Fails with "opening " + path over SQLite's message; a missing file is not
// created.
[[nodiscard]] Result<Connection> open_store_reader(const std::string& path);

// Opens the database at `path` and runs init_store. Failing to open gives an error whose
// message is "opening " + path (as given) with SQLite's error beneath it; init_store's errors
// pass up as they are.
[[nodiscard]] Result<Store> open_store(const std::string& path,
                                       const WallClock& wall_clock = SystemClock::instance());

// Sets up an open connection and builds the store on it: busy timeout 15 s; WAL, synchronous
// NORMAL, foreign keys off, a 64 MB page cache, a log that starts over cut back to 4 MiB
// (limit_wal_file); the layout and its migrations; schema version
// (an older one is raised to 9 and the sync positions reset; a newer one is kept); the device
// id (a new database gets one); the clock from `meta` `hlc`; held changes replayed. The first error
// ends it and closes the connection; what earlier steps wrote stays. A failed replay is the
// exception: it is written as one line to standard error, the changes stay held and the store opens.
[[nodiscard]] Result<Store> init_store(Connection conn,
                                       const WallClock& wall_clock = SystemClock::instance());

// The value under `key` in `meta`, or nullopt.
[[nodiscard]] Result<std::optional<std::string>> meta_get(Store& store, std::string_view key);
// Sets `key` to `value`, or removes it when `value` is nullopt.
[[nodiscard]] Status meta_set(Store& store, std::string_view key,
                              const std::optional<std::string>& value);
// Makes the store write under the device id kept at `key`, creating one (8 hexadecimal
// characters) when the key is absent. Fails with "no <key>" when it is still absent after the
// insert. The clock is left as it is.
[[nodiscard]] Status meta_init(Store& store, std::string_view key);

// "PRAGMA wal_autocheckpoint = 0;" on the store's connection, whose log is then kept to
// kWalBoundBytes by copying it past that on a thread of its own and starting it over, its file
// cut back only past twice that (bound_wal, wal_bound.h). When the bound cannot be installed,
// SQLite's automatic checkpoints are turned back on and its error returned.
[[nodiscard]] Status disable_autocheckpoint(Store& store);
// One passive checkpoint of the database at `path` on a connection of its own (busy timeout
// 2 s), closed before returning.
[[nodiscard]] Status checkpoint_wal(const std::string& path);
// A truncating checkpoint on the store's own connection: the log is written back and emptied as
// far as other connections let it within the busy timeout. Fails with SQLite's message.
[[nodiscard]] Status checkpoint_wal_truncate(Store& store);

// Maps up to 1 GiB of the database file into memory for the store's connection, so pages are
// read in place rather than copied into the page cache.
[[nodiscard]] Status map_database_file(Store& store);

// Writes a complete copy of the database behind `conn` into the file `path` ("VACUUM INTO"): one
// read transaction, so the copy is consistent while other connections write; an empty file
// already there is filled and keeps its mode. Fails with SQLite's message.
[[nodiscard]] Status vacuum_into(Connection& conn, const std::string& path);

// Moves the store's clock up to the one kept under `meta` `hlc` when that one is later. Every
// process writing the same file commits its clock there, so a writer that calls this under the
// write lock ticks after everything already stamped in the file: one file, one clock.
[[nodiscard]] Status merge_stored_clock(Store& store);

// One clock tick at the store's "now" with its device id; gives the clock text.
std::string tick_clock_now(Store& store);

}  // namespace brindo
