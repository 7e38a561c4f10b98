// A Microsoft To Do export folder as the user picks it: the input is cut into list files at
// each line holding "=====" alone, written into a folder of its own and read as the import
// reads it, then imported into a store in memory.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_check.h"
#include "fuzz_import.h"
#include "imports/mstodo_folder.h"

namespace {

namespace fs = std::filesystem;

// A folder for this process, in memory where the system has one, removed at exit.
const fs::path& scratch() {
  static const fs::path folder = [] {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string name = (base / "brindo-fuzz-mstodo-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) std::abort();
    std::atexit([] { std::filesystem::remove_all(scratch()); });
    return fs::path(name);
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brindo;
  const fs::path& folder = scratch();
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());

  std::string_view rest = fuzz::as_text(data, size);
  constexpr std::string_view kCut = "\n=====\n";
  for (int n = 0; n < 16; ++n) {
    const auto cut = rest.find(kCut);
    std::ofstream(folder / ("list_" + std::to_string(n) + ".json"), std::ios::binary)
        << rest.substr(0, cut);
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + kCut.size());
  }
  auto lists = read_mstodo_folder(folder);
  if (!lists) return 0;
  fuzz::import_twice(*lists, import_source::kMsTodo);
  return 0;
}
