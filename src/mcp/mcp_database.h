#pragma once
// Which database the MCP server opens, and the seam through which the program opens it. The
// MCP library does not link the store: the executable hands it an opener (McpServices in
// mcp_run.h) that opens the store and switches it to the server's own device id.

#include <filesystem>
#include <memory>
#include <string>

#include "core/base/error.h"

namespace brindo {

class Store;

// An open database as the opener hands it over. `store` is borrowed by every tool call;
// `owner` keeps it open, and dropping the last copy closes it.
struct McpDatabase {
  Store* store = nullptr;
  std::shared_ptr<void> owner;
};

// The desktop program's data folder as the MCP mode finds it: the folder "com.mirel.brindo"
// in the folder named by the environment variable APPDATA. Fails with "environment variable
// not found" when APPDATA is missing, or "environment variable was not valid unicode".
Result<std::filesystem::path> appdata_data_folder();

// The database path named by settings.json in `data_folder`: its `db` member when the file
// (after any leading byte-order marks) is a JSON object whose `db` is a string, used
// unchanged; otherwise, silently, "brindo.db" in the data folder. Never fails.
std::string database_path_from_settings(const std::filesystem::path& data_folder);

// The attachments folder of a database: "files" in the folder that holds it ("." when the path
// has no folder). Pure path arithmetic.
std::filesystem::path files_dir_of(const std::string& database_path);

}  // namespace brindo
