#pragma once
// The content type a page file is served with, from its name's extension. Scripts must be a
// JavaScript type: the web view refuses to run a module served as anything else.

#include <string_view>

namespace brindo {

constexpr std::string_view content_type_for_file(std::string_view name) {
  struct Entry {
    std::string_view extension;
    std::string_view type;
  };
  constexpr Entry kTypes[] = {
      {".html", "text/html"},      {".css", "text/css"},          {".js", "text/javascript"},
      {".mjs", "text/javascript"}, {".json", "application/json"}, {".svg", "image/svg+xml"},
      {".png", "image/png"},       {".ico", "image/x-icon"},      {".woff2", "font/woff2"},
  };
  for (const Entry& entry : kTypes) {
    if (name.ends_with(entry.extension)) return entry.type;
  }
  return "application/octet-stream";
}

}  // namespace brindo
