/*
 * Helpers that make missing parent folders before writing bytes unchanged, and read a file back
 * whole; a file that cannot be opened reads as an empty string.
 */
#pragma once
// Writing and reading whole files in tests.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace brindo::testing {

inline void write_file(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace brindo::testing
