#pragma once
// Which database the MCP server opens, and the seam through which the program opens it. The
// MCP library does not link the store: the executable hands it an opener (McpServices in
// mcp_run.h) that opens the store and switches it to the server's own device id.

#include <filesystem>
#include <memory>
#include <string>

#include "core/base/error.h"

namespace brindo {

struct Store;

// An open database as the opener hands it over. `store` is borrowed by every tool call;
// `owner` keeps it open, and dropping the last copy closes it.
struct McpDatabase {
  Store* store = nullptr;
  std::shared_ptr<void> owner;
};

// The attachments folder of a database: "files" in the folder that holds it ("." when the path
// has no folder). Pure path arithmetic.
std::filesystem::path files_dir_of(const std::string& database_path);

}  // namespace brindo
