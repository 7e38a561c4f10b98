#include "sync_server/blob_files.h"

#include <system_error>

#include "core/base/atomic_file.h"
#include "core/base/regular_file.h"
#include "sync_server/credentials.h"

namespace brindo::sync_server {
namespace fs = std::filesystem;

Result<BlobFiles> BlobFiles::open(const fs::path& db_path) {
  fs::path folder = db_path;
  folder += "-blobs";
  std::error_code ec;
  if (fs::create_directory(folder, ec)) {
    fs::permissions(folder, fs::perms::owner_all, ec);
    if (!ec) {
      // The folder's name must last as long as the rows that will name files in it.
      const fs::path parent = folder.parent_path();
      if (auto synced = sync_folder(parent); !synced)
        return fail(file_error_text(synced.error().message(), parent));
    }
  }
  if (ec || !fs::is_directory(folder, ec))
    return fail(file_error_text(ec ? ec.message() : "not a folder", folder));
  return BlobFiles(std::move(folder));
}

Result<RegularFile> BlobFiles::open(std::string_view name, std::size_t size) const {
  const fs::path path = folder_ / name;
  // The file itself, never what a link put in its place leads to.
  auto file = naming_file(open_regular_file(path, FinalLink::kRefuse), path);
  if (file && file->size() != size)
    return fail(file_error_text("the blob file is not as long as its row says", path));
  return file;
}

void BlobFiles::remove(std::string_view name) const {
  std::error_code ignored;
  fs::remove(folder_ / name, ignored);
}

Status BlobFiles::remove_all_but(const std::set<std::string>& kept) const {
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec))
    if (!kept.contains(it->path().filename().string())) fs::remove(it->path(), ec);
  if (ec) return fail(file_error_text(ec.message(), folder_));
  return {};
}

std::vector<NamedBlobFile> BlobFiles::missing(const std::vector<NamedBlobFile>& named) const {
  std::vector<NamedBlobFile> lost;
  for (const NamedBlobFile& row : named) {
    std::error_code ec;
    const fs::path path = folder_ / row.file;
    // A link in the file's place is no file of this folder's.
    const bool regular = fs::is_regular_file(fs::symlink_status(path, ec));
    const auto size = regular ? fs::file_size(path, ec) : 0;
    if (ec || !regular || size != static_cast<std::uintmax_t>(row.size)) lost.push_back(row);
  }
  return lost;
}

}  // namespace brindo::sync_server
