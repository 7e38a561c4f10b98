#include "mcp/mcp_database.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

#include "core/base/json.h"
#include "core/base/text.h"

namespace brindo {

Result<std::filesystem::path> appdata_data_folder() {
  const char* appdata = std::getenv("APPDATA");
  if (appdata == nullptr) return fail("environment variable not found");
  if (!is_valid_utf8(appdata)) return fail("environment variable was not valid unicode");
  return std::filesystem::path(appdata) / "com.mirel.brindo";
}

std::string database_path_from_settings(const std::filesystem::path& data_folder) {
  const std::string fallback = (data_folder / "brindo.db").string();
  std::ifstream file(data_folder / "settings.json", std::ios::binary);
  if (!file) return fallback;
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad() || !is_valid_utf8(text)) return fallback;

  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::string_view rest = text;
  while (rest.starts_with(kByteOrderMark)) rest.remove_prefix(kByteOrderMark.size());

  Result<Json> settings = parse_json(rest);
  if (!settings || !settings->is_object()) return fallback;
  auto db = settings->find("db");
  if (db == settings->end() || !db->is_string()) return fallback;
  return db->get<std::string>();
}

std::filesystem::path files_dir_of(const std::string& database_path) {
  std::filesystem::path folder = std::filesystem::path(database_path).parent_path();
  if (folder.empty()) folder = ".";
  return folder / "files";
}

}  // namespace brindo
