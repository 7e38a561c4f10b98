/*
 * Walks two levels of the source and copies each entry whose relative path is still free in the
 * destination, so a call after a failed one passes over what that one finished.
 */
#include "core/attach/files_mirror.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "core/attach/file_copy.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;

std::unexpected<Error> fail_fs(const std::error_code& ec) {
  return fail(ec.message(), ErrorKind::kIo);
}

// The entries of `folder`, sorted by path so that copies run in a stable order.
Result<std::vector<fs::directory_entry>> list_folder(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return fail_fs(ec);
  std::vector<fs::directory_entry> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    entries.push_back(*it);
  }
  // A failed increment turns the iterator into the end one, so the loop stops as if done; only
  // this check tells a broken listing from a whole one.
  if (ec) return fail_fs(ec);
  std::ranges::sort(entries, {}, [](const fs::directory_entry& e) { return e.path(); });
  return entries;
}

}  // namespace

Result<std::size_t> copy_new_files(const fs::path& source, const fs::path& destination) {
  std::error_code ec;
  const auto source_status = fs::status(source, ec);
  if (ec || !fs::exists(source_status)) return 0;

  std::size_t copied = 0;
  for (const auto& folder : BRINDO_TRY(list_folder(source))) {
    // An entry whose type cannot be read gives false here and is skipped without ending the run.
    if (!folder.is_directory(ec)) continue;
    for (const auto& entry : BRINDO_TRY(list_folder(folder.path()))) {
      const fs::path target = destination / folder.path().filename() / entry.path().filename();
      if (fs::exists(target, ec)) continue;
      BRINDO_TRY(create_private_folders(target.parent_path()));
      BRINDO_TRY(copy_file_via(entry.path(), target, destination));
      ++copied;
    }
  }
  return copied;
}

}  // namespace brindo
