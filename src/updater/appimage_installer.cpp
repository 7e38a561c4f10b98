#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "core/base/atomic_file.h"
#include "updater/update_installer.h"

namespace brindo {

Status AppImageInstaller::can_install() const {
  if (!appimage_) return fail(std::string(kPackageManagerMessage));
  return {};
}

Result<std::filesystem::path> AppImageInstaller::package_place() const {
  BRINDO_TRY(can_install());
  // A link to the AppImage stays a link: the file it points to is the one replaced.
  std::error_code ec;
  std::filesystem::path target = std::filesystem::canonical(*appimage_, ec);
  if (ec) return fail(ec.message() + " (" + appimage_->string() + ")", ErrorKind::kIo);
  return target;
}

Result<std::filesystem::path> AppImageInstaller::install(const std::filesystem::path& package) {
  const std::filesystem::path target = BRINDO_TRY(package_place());
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0)
    return fail(file_error_text(std::generic_category().message(errno), target), ErrorKind::kIo);
  // The running file is executable; the new one must be too, whatever the umask says.
  const mode_t mode = (info.st_mode & 07777) | S_IXUSR;
  BRINDO_TRY(
      naming_file(replace_file_with(target, package, {.mode = mode, .durable = true}), target));
  return *appimage_;
}

}  // namespace brindo
