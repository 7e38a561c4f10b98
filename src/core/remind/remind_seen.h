#pragma once
// The time of the last reminder check, kept in the device-local `meta` key `remind_seen` (never
// synced), so that a restart reports only the reminders that fell due since then.

#include <filesystem>
#include <optional>

#include "core/base/error.h"
#include "core/store/store.h"
#include "core/time/date_time.h"

namespace brindo {

// How long write_remind_seen waits for writers on other connections.
inline constexpr int kRemindSeenBusyTimeoutMs = 5000;

// The saved check time; nullopt when absent or not RFC 3339. Fails only when reading `meta`
// fails. Called with the store lock held.
[[nodiscard]] Result<std::optional<UtcInstant>> read_remind_seen(Store& store);

// Saves `at` (format_check_time) on a connection of its own to the database at `db_path`,
// opened like the store's and waiting up to 5 s for other writers, closed before returning.
// Takes no lock: call it after the store lock has been released. Fails with the error of the
// open, of the statement or SQLite's busy error.
[[nodiscard]] Status write_remind_seen(const std::filesystem::path& db_path, UtcInstant at);

}  // namespace brindo
