/*
 * Places attachments beside the database file: `data/a.db` gives `data/files`, and a bare `a.db`
 * gives `./files`.
 */
#include "mcp/mcp_database.h"

namespace brindo {

std::filesystem::path files_dir_of(const std::string& database_path) {
  std::filesystem::path folder = std::filesystem::path(database_path).parent_path();
  if (folder.empty()) folder = ".";
  return folder / "files";
}

}  // namespace brindo
