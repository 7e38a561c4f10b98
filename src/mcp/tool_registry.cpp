/*
 * Keeps the tools in a flat list where a name occurs at most once: both ways of adding end in the
 * same replace-or-append step, and lookup is a linear scan.
 */
#include "mcp/tool_registry.h"

#include <utility>

namespace brindo {

void ToolRegistry::add(std::string name, ToolHandler handler) {
  put(ToolEntry{std::move(name), ToolOutput::Value, std::move(handler)});
}

void ToolRegistry::add_content(std::string name, ToolHandler handler) {
  put(ToolEntry{std::move(name), ToolOutput::Content, std::move(handler)});
}

// The pointer aims into the vector, so a later registration may leave it dangling.
const ToolEntry* ToolRegistry::find(std::string_view name) const {
  for (const ToolEntry& entry : entries_) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

std::vector<std::string> ToolRegistry::names() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const ToolEntry& entry : entries_) out.push_back(entry.name);
  return out;
}

void ToolRegistry::put(ToolEntry entry) {
  for (ToolEntry& existing : entries_) {
    if (existing.name == entry.name) {
      // Overwriting in place keeps the tool's position in names().
      existing = std::move(entry);
      return;
    }
  }
  entries_.push_back(std::move(entry));
}

}  // namespace brindo
