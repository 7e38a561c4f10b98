/*
 * Carries the last check time to and from one `meta` row as text; reading uses the caller's store,
 * while writing opens a second connection to the database file.
 */
#include "core/remind/remind_seen.h"

#include "core/remind/reminder_time.h"
#include "core/store/meta_keys.h"

namespace brindo {

Result<std::optional<UtcInstant>> read_remind_seen(Store& store) {
  const auto text = BRINDO_TRY(meta_get(store, meta_key::kRemindSeen));
  if (!text) return std::optional<UtcInstant>();
  return parse_rfc3339_instant(*text);
}

Status write_remind_seen(const std::filesystem::path& db_path, UtcInstant at) {
  // Formatted first, so an instant out of range fails before the database is opened.
  const std::string text = BRINDO_TRY(format_check_time(at));
  Connection conn = BRINDO_TRY(open_store_connection(db_path.string()));
  BRINDO_TRY(conn.set_busy_timeout(kRemindSeenBusyTimeoutMs));
  BRINDO_TRY(
      conn.execute("INSERT INTO meta(key, value) VALUES (?1, ?2) "
                   "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                   {meta_key::kRemindSeen, text}));
  return {};
}

}  // namespace brindo
