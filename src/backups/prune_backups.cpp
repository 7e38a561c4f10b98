/*
 * Lists, thins and tidies a backup folder. One directory walk, given a name test, serves both the
 * snapshot listing and the search for leftover temporary files. Pruning sorts that listing and
 * removes from its front; dates come from the names, so file times play no part.
 */
#include "backups/prune_backups.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "backups/backup_names.h"

namespace brindo {

namespace fs = std::filesystem;

namespace {

// The plain files of `folder` whose names pass `wanted`, in listing order.
template <class Wanted>
Result<std::vector<fs::path>> plain_files(const fs::path& folder, Wanted wanted) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return fail(ec.message());
  std::vector<fs::path> found;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (!wanted(it->path().filename().string())) continue;
    std::error_code type_ec;
    // symlink_status does not follow links, so a link to a regular file is left out too.
    if (it->symlink_status(type_ec).type() == fs::file_type::regular && !type_ec)
      found.push_back(it->path());
  }
  return found;
}

}  // namespace

Result<std::vector<fs::path>> backup_files(const fs::path& folder, std::string_view today) {
  // Names share one fixed-width form, so comparing strings compares days: with today 2024-03-09,
  // the file for 2024-03-10 sorts after `newest` and is skipped.
  const std::string newest = backup_file_name(today);
  return plain_files(
      folder, [&](const std::string& name) { return is_backup_name(name) && name <= newest; });
}

Status prune_backups(const fs::path& folder, std::uint64_t keep, std::string_view today) {
  auto files = BRINDO_TRY(backup_files(folder, today));
  if (files.size() <= keep) return {};
  std::ranges::sort(files);
  std::optional<Error> first_failure;
  // With 5 files and keep 3, this removes indexes 0 and 1. `i` cannot pass the size, so the
  // unsigned subtraction never wraps, even when keep is 0.
  for (std::size_t i = 0; files.size() - i > keep; ++i) {
    std::error_code ec;
    fs::remove(files[i], ec);
    if (ec && !first_failure)
      first_failure = Error::wrap("removing old backup " + files[i].string(), Error(ec.message()));
  }
  if (first_failure) return fail(std::move(*first_failure));
  return {};
}

void remove_leftovers(const fs::path& folder) {
  auto leftovers =
      plain_files(folder, [](const std::string& name) { return is_partial_name(name); });
  if (!leftovers) return;
  for (const auto& path : *leftovers) {
    std::error_code ignored;
    fs::remove(path, ignored);
  }
}

}  // namespace brindo
