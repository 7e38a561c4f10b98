#include "core/store/quick_check.h"

#include <algorithm>

namespace brindo {
namespace {

// SQLite heads its report with "*** in database main ***" and a line feed: the first line that
// says something is the one after it.
std::string first_problem(const std::string& report) {
  std::string_view rest = report;
  constexpr std::string_view kHeading = "*** in database main ***\n";
  if (rest.starts_with(kHeading)) rest.remove_prefix(kHeading.size());
  rest = rest.substr(0, rest.find('\n'));
  std::string line(rest);
  std::ranges::replace(line, '\r', ' ');
  return line;
}

}  // namespace

Result<std::optional<std::string>> quick_check(Connection& conn) {
  // The first row alone: "ok", or the first of up to a hundred problems.
  auto first = conn.query_row("PRAGMA quick_check(1)", {},
                              [](const Statement& s) { return s.get<std::string>(0); });
  if (!first) {
    if (first.error().kind() == ErrorKind::kCorrupt) return first.error().message();
    return fail(std::move(first).error());
  }
  if (*first == "ok") return std::optional<std::string>();
  return first_problem(*first);
}

}  // namespace brindo
