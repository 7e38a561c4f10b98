/*
 * Turns the result of one quick check into what the user is told. A check that could not run, a
 * sound database and found damage each take their own way out, and only damage reaches the
 * notification.
 */
#include "shell/database_check.h"

#include <cstdio>
#include <string>

#include "core/store/quick_check.h"
#include "shell/failure_line.h"

namespace brindo {

std::string damage_text(const std::filesystem::path& db, std::string_view problem,
                        const std::filesystem::path& backups) {
  std::string text = "SQLite's check of " + db.string() + " found: ";
  text += problem;
  text += ". Brindo goes on working with it. Your backups are in " + backups.string() + ".";
  return text;
}

void check_database_at_start(Platform& platform, Connection& conn, const std::filesystem::path& db,
                             const std::filesystem::path& backups) {
  auto problem = quick_check(conn);
  if (!problem) {
    report_failure("database check not run: ", problem.error());
    return;
  }
  // The result has two layers: the outer one says whether the check ran, the inner one holds text
  // only when it found damage.
  if (!*problem) return;
  std::fprintf(stderr, "database check: %s: %s\n", db.string().c_str(), (*problem)->c_str());
  Notification told;
  told.title = std::string(kDamageTitle);
  told.body = damage_text(db, **problem, backups);
  told.persistent = true;
  report_if_failed("database check notice: ", platform.show_notification(std::move(told)));
}

}  // namespace brindo
