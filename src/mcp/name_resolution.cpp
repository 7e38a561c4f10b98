/*
 * Turns typed text into a row id in at most two passes over rows loaded once per call. The first
 * pass accepts an exact id or an equal normal name and collects the normal names on the way; the
 * second searches those for the query as a substring. An unknown or ambiguous name comes back as
 * an error, not as a guess.
 */
#include "mcp/name_resolution.h"

#include <vector>

#include "core/base/text.h"
#include "core/model/sidebar.h"

namespace brindo {
namespace {

Result<std::vector<ProjectRow>> candidates(Store& store, std::string_view today,
                                           std::string_view kind) {
  // The flag is the one list_projects fills from `include_done`, so a done project can be named
  // here even when that list leaves it out.
  if (kind == "project") return project_rows(store, true);
  if (kind == "area") return area_rows(store);
  return context_rows(store, today);
}

}  // namespace

std::string normal_name(std::string_view name) {
  // Trimming comes before the "@" loop, so " @Home " becomes "home".
  std::string_view text = trim_white_space(name);
  while (!text.empty() && text.front() == '@') text.remove_prefix(1);
  return lowercase_unicode(text);
}

Result<std::string> resolve_by_name_or_id(Store& store, std::string_view today,
                                          std::string_view kind, std::string_view name) {
  std::vector<ProjectRow> rows = BRINDO_TRY(candidates(store, today, kind));
  std::string query = normal_name(name);
  std::vector<std::string> normal;
  normal.reserve(rows.size());
  for (const ProjectRow& row : rows) {
    normal.push_back(normal_name(row.name));
    if (row.id == name || normal.back() == query) return row.id;
  }

  std::vector<const ProjectRow*> found;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // `normal[i]` belongs to `rows[i]`, since the first loop ran to its end. With "Home" and
    // "Office", "off" finds one row, while "o" finds both and is refused.
    if (normal[i].find(query) != std::string::npos) found.push_back(&rows[i]);
  }
  if (found.size() == 1) return found.front()->id;
  if (found.empty()) {
    return fail("no " + std::string(kind) + " named '" + std::string(name) + "'",
                ErrorKind::kNotFound);
  }
  std::string names;
  for (const ProjectRow* row : found) {
    if (!names.empty()) names += ", ";
    names += row->name;
  }
  return fail("'" + std::string(name) + "' matches several " + std::string(kind) + "s: " + names,
              ErrorKind::kRefusedInput);
}

Result<std::string> resolve_name_argument(Store& store, std::string_view today,
                                          const std::optional<std::string>& name,
                                          std::string_view kind) {
  if (!name) return fail("give the " + std::string(kind) + " 'name'", ErrorKind::kRefusedInput);
  return resolve_by_name_or_id(store, today, kind, *name);
}

}  // namespace brindo
