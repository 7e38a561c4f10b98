#pragma once
// The tools behind "tools/call". Each tool is a handler registered under its name; the router
// (rpc_router.h) finds it, hands it the call's arguments and a context, and turns its outcome
// into MCP tool-result content. Handlers are plain functions of their inputs: no globals, no
// printing; they read and write the database only through the store in the context.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/base/wall_clock.h"

namespace brindo {

struct Store;

// What one tool call may use. Built by the router for every call; valid only during it.
struct ToolContext {
  // The server's one open database, under the server's own device id; null only in a server
  // started without a database (tests of the protocol alone).
  Store* store = nullptr;
  // The attachments folder: "files" beside the database file.
  std::filesystem::path files_dir;
  // Today's local date "YYYY-MM-DD", read from the clock once at the start of the call.
  std::string today;
  // The clock the call runs on, for anything that needs the current time.
  const WallClock* clock = nullptr;
};

// A tool: takes the call's arguments (always a JSON object; an empty one when the request gave
// none or gave something else) and the context.
// - A value tool answers a JSON string (sent as the text itself) or any other JSON value (sent
//   as indented JSON, members sorted). Its error becomes a failed tool result whose text is
//   "{name} failed: " and the error's full chain.
// - A content tool answers the `content` list itself (an array of content items such as
//   {"type": "text", "text": ...}); its error's full chain is sent as it is, without the name.
// Handlers should not throw; an exception that escapes is reported like an error.
using ToolHandler = std::function<Result<Json>(const Json& arguments, ToolContext& context)>;

enum class ToolOutput { Value, Content };

struct ToolEntry {
  std::string name;
  ToolOutput output = ToolOutput::Value;
  ToolHandler handler;
};

class ToolRegistry {
 public:
  // Registers a value tool; a name registered again replaces the earlier handler.
  void add(std::string name, ToolHandler handler);
  // Registers a content tool (the file tool) the same way.
  void add_content(std::string name, ToolHandler handler);

  // The tool of exactly that name (byte for byte), or null.
  const ToolEntry* find(std::string_view name) const;
  // The registered names, in the order they were first registered.
  std::vector<std::string> names() const;

 private:
  void put(ToolEntry entry);
  std::vector<ToolEntry> entries_;
};

}  // namespace brindo
