#pragma once
// The look for damage in the database file that the backup thread takes once at start, on its
// own connection and without the store lock. Damage is told once: one line on standard error
// ("database check: ") and a notification that stays until the user closes it. The store goes
// on working as it is: nothing is repaired, refused or written.

#include <filesystem>
#include <string_view>

#include "core/store/sqlite.h"
#include "shell/platform.h"

namespace brindo {

inline constexpr std::string_view kDamageTitle = "Brindo's database file is damaged";

// The notification's text for damage `problem` found in `db`, with the backup folder to look in.
std::string damage_text(const std::filesystem::path& db, std::string_view problem,
                        const std::filesystem::path& backups);

// Runs SQLite's quick check on `conn` (the database `db`). Damage is told as above; a check that
// cannot run is one line on standard error and nothing more.
void check_database_at_start(Platform& platform, Connection& conn, const std::filesystem::path& db,
                             const std::filesystem::path& backups);

}  // namespace brindo
