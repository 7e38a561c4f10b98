#pragma once
// Writing and reading whole files in tests.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace brindo::testing {

// Creates the folders on the way.
inline void write_file(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// The empty text when the file is missing.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace brindo::testing
