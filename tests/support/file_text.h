#pragma once
// The whole content of a file as text, for tests of what the command layer writes.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace brindo::testing {

// The empty text when the file is missing.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace brindo::testing
