/*
 * Picks a fixed query by the kind of container and turns each row into a (name, id) pair, passing
 * on the error if either column cannot be read as a string.
 */
#include "core/model/name_ids.h"

#include <string_view>

namespace brindo {
namespace {

std::string_view name_id_sql(NamedContainers which) {
  switch (which) {
    case NamedContainers::Areas:
      return "SELECT title, id FROM areas WHERE deleted = 0";
    case NamedContainers::Contexts:
      return "SELECT name, id FROM contexts WHERE deleted = 0";
    case NamedContainers::ActiveProjects:
      return "SELECT title, id FROM projects WHERE deleted = 0 AND status = 'active'";
  }
  // Reached only by a value outside the enum, since every named kind returns above.
  return {};
}

}  // namespace

Result<NameIdPairs> read_name_ids(Store& store, NamedContainers which) {
  return store.conn.query_rows(
      name_id_sql(which), {},
      [](const Statement& row) -> Result<std::pair<std::string, std::string>> {
        return std::pair(BRINDO_TRY(row.get<std::string>(0)), BRINDO_TRY(row.get<std::string>(1)));
      });
}

}  // namespace brindo
