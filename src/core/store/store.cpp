#include "core/store/store.h"

#include <iostream>

#include "core/base/file_mode_mask.h"
#include "core/base/uuid.h"
#include "core/store/clock_floor.h"
#include "core/store/held_changes.h"
#include "core/store/meta_keys.h"
#include "core/store/place_register.h"
#include "core/store/schema.h"
#include "core/store/wal_bound.h"
#include "core/time/date_time.h"

namespace brindo {
namespace {

constexpr std::string_view kMetaGet = "SELECT value FROM meta WHERE key = ?1";

// SQLite creates the -wal and -shm files with the mode of the database file, so creating that
// file owner-only covers all three. The file mode mask is process-wide: it is changed only for
// the moment of the open.
Result<Connection> open_owner_only(const std::string& path) {
  return with_file_mode_mask(077, [&] { return Connection::open(path, kStoreOpenFlags); });
}

Result<std::optional<std::string>> read_meta(Connection& conn, std::string_view key) {
  auto stmt = BRINDO_TRY(conn.prepare_cached(kMetaGet));
  return query_optional(*stmt, {key}, [](const Statement& s) { return s.get<std::string>(0); });
}

std::string new_device_id() { return new_uuid().substr(0, 8); }

Status setup_connection(Connection& conn) {
  BRINDO_TRY(conn.set_busy_timeout(kStoreBusyTimeoutMs));
  BRINDO_TRY(conn.execute_batch(
      "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = OFF;"));
  // SQLite's default 2 MB page cache holds a small part of a long-used database, and every
  // list read then goes back to the file; 64 MB keeps a database of 100,000 tasks in memory.
  BRINDO_TRY(conn.execute_batch("PRAGMA cache_size = -65536;"));
  BRINDO_TRY(limit_wal_file(conn));
  BRINDO_TRY(create_schema(conn));
  BRINDO_TRY(migrate_schema(conn));
  BRINDO_TRY(build_place_registers(conn));

  const auto stored = BRINDO_TRY(conn.query_optional_value<std::int64_t>(
      "SELECT CAST(value AS INTEGER) FROM meta WHERE key = ?1", {meta_key::kSchemaVersion}));
  if (stored && *stored < kSchemaVersion) {
    // An older layout: the next sync pulls everything again.
    BRINDO_TRY(conn.execute("UPDATE meta SET value = '0' WHERE key IN (?1, ?2)",
                            {meta_key::kSyncAfter, meta_key::kSyncPrevAfter}));
  }
  BRINDO_TRY(
      conn.execute("UPDATE meta SET value = ?1 WHERE key = ?2 AND CAST(value AS INTEGER) < ?1",
                   {kSchemaVersion, meta_key::kSchemaVersion}));
  return {};
}

}  // namespace

std::string Store::now_rfc3339() const { return format_rfc3339_utc(now_ms()); }

Result<Connection> open_store_connection(const std::string& path) { return open_owner_only(path); }

Result<Connection> open_store_reader(const std::string& path) {
  auto conn = with_context(
      Connection::open(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX),
      "opening " + path);
  if (conn) BRINDO_TRY(conn->set_busy_timeout(kStoreBusyTimeoutMs));
  return conn;
}

Result<Store> open_store(const std::string& path, const WallClock& wall_clock) {
  auto conn = with_context(open_owner_only(path), "opening " + path);
  if (!conn) return fail(std::move(conn).error());
  return init_store(std::move(*conn), wall_clock);
}

Result<Store> init_store(Connection conn, const WallClock& wall_clock) {
  BRINDO_TRY(setup_connection(conn));

  auto device_id = BRINDO_TRY(read_meta(conn, meta_key::kDeviceId));
  if (!device_id) {
    device_id = new_device_id();
    BRINDO_TRY(conn.execute("INSERT INTO meta(key, value) VALUES (?1, ?2)",
                            {meta_key::kDeviceId, *device_id}));
    BRINDO_TRY(conn.execute("INSERT OR IGNORE INTO meta(key, value) VALUES (?1, ?2)",
                            {meta_key::kSchemaVersion, std::to_string(kSchemaVersion)}));
  }
  const auto hlc = BRINDO_TRY(read_meta(conn, meta_key::kHlc));

  Store store;
  store.device_id = std::move(*device_id);
  store.conn = std::move(conn);
  store.clock = hlc ? parse_clock(*hlc) : Hlc{};
  store.wall_clock = &wall_clock;
  // A copy put back in the file's place may hold an older clock than the device sent.
  merge_clock_floor(store);
  // A held change that cannot be applied stays held and is tried again at the next open; it
  // must not keep the user away from the rest of the data.
  if (auto replayed = replay_held_changes(store); !replayed)
    std::cerr << "replaying held changes: " << replayed.error().full() << "\n";
  return store;
}

Result<std::optional<std::string>> meta_get(Store& store, std::string_view key) {
  return read_meta(store.conn, key);
}

Status meta_set(Store& store, std::string_view key, const std::optional<std::string>& value) {
  if (value) {
    auto stmt = BRINDO_TRY(
        store.conn.prepare_cached("INSERT INTO meta(key, value) VALUES (?1, ?2) "
                                  "ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
    BRINDO_TRY(stmt->execute({key, *value}));
  } else {
    auto stmt = BRINDO_TRY(store.conn.prepare_cached("DELETE FROM meta WHERE key = ?1"));
    BRINDO_TRY(stmt->execute({key}));
  }
  return {};
}

Status meta_init(Store& store, std::string_view key) {
  auto value = BRINDO_TRY(read_meta(store.conn, key));
  if (!value) {
    BRINDO_TRY(store.conn.execute("INSERT OR IGNORE INTO meta(key, value) VALUES (?1, ?2)",
                                  {key, new_device_id()}));
    value = BRINDO_TRY(read_meta(store.conn, key));
    if (!value) return fail("no " + std::string(key));
  }
  store.device_id = std::move(*value);
  return {};
}

Status disable_autocheckpoint(Store& store) {
  BRINDO_TRY(store.conn.execute_batch("PRAGMA wal_autocheckpoint = 0;"));
  auto bound = bound_wal(store.conn);
  // Without the bound, SQLite's own checkpoints keep the log in check after all.
  if (!bound) (void)store.conn.execute_batch("PRAGMA wal_autocheckpoint = 1000;");
  return bound;
}

Status checkpoint_wal(const std::string& path) {
  auto conn = BRINDO_TRY(open_owner_only(path));
  BRINDO_TRY(conn.set_busy_timeout(2000));
  auto stmt = BRINDO_TRY(conn.prepare("PRAGMA wal_checkpoint(PASSIVE)"));
  BRINDO_TRY(stmt.step());
  return {};
}

Status checkpoint_wal_truncate(Store& store) {
  return store.conn.execute_batch("PRAGMA wal_checkpoint(TRUNCATE)");
}

Status map_database_file(Store& store) {
  return store.conn.execute_batch("PRAGMA mmap_size = 1073741824");
}

Status vacuum_into(Connection& conn, const std::string& path) {
  BRINDO_TRY(conn.execute("VACUUM INTO ?1", {path}));
  return {};
}

Status merge_stored_clock(Store& store) {
  const auto stored = BRINDO_TRY(read_meta(store.conn, meta_key::kHlc));
  if (stored) merge_clock(store.clock, parse_clock(*stored));
  return {};
}

std::string tick_clock_now(Store& store) {
  return tick_clock(store.clock, store.now_ms(), store.device_id);
}

}  // namespace brindo
