#include "backups/prune_backups.h"

#include <algorithm>
#include <system_error>

#include "backups/backup_names.h"

namespace brindo {

namespace fs = std::filesystem;

Result<std::vector<fs::path>> backup_files(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return fail(ec.message());
  std::vector<fs::path> found;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (is_backup_name(it->path().filename().string())) found.push_back(it->path());
  }
  return found;
}

Status prune_backups(const fs::path& folder, std::uint64_t keep) {
  auto files = BRINDO_TRY(backup_files(folder));
  std::ranges::sort(files);
  for (std::size_t i = 0; files.size() - i > keep; ++i) {
    std::error_code ec;
    fs::remove(files[i], ec);
    if (ec)
      return fail(Error::wrap("removing old backup " + files[i].string(), Error(ec.message())));
  }
  return {};
}

}  // namespace brindo
