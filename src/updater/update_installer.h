#pragma once
// The two platform steps of an update, behind interfaces so that tests can stand in for them:
// putting a verified package in place of the program, and starting the program again.

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/base/error.h"

namespace brindo {

class UpdateInstaller {
 public:
  virtual ~UpdateInstaller() = default;
  // Whether this copy of the program can replace itself; asked before anything is downloaded.
  // Fails with the message the user sees.
  [[nodiscard]] virtual Status can_install() const = 0;
  // A path beside which the package is downloaded (create_file_beside): on the file system of
  // the program it replaces, so that installing is a rename, not a copy.
  [[nodiscard]] virtual Result<std::filesystem::path> package_place() const = 0;
  // Puts the verified package file (made beside package_place) in place of the program,
  // taking the file, and gives the program to start next.
  [[nodiscard]] virtual Result<std::filesystem::path> install(
      const std::filesystem::path& package) = 0;
};

// Implemented by the shell: ends this process in order and starts `program` in its place (with
// the arguments this process was started with, less any that only a first start uses). Returns
// only when the shell cannot restart; the installed update then takes effect at the next start.
class AppRestarter {
 public:
  virtual ~AppRestarter() = default;
  virtual void restart(const std::filesystem::path& program) = 0;
};

// The Linux install format: the AppImage file the program runs from ($APPIMAGE), replaced
// atomically beside itself with the same permission bits. `appimage` nullopt: the program was
// not started from an AppImage (installed by a package manager or run from a build folder), and
// `can_install` fails with kPackageManagerMessage.
class AppImageInstaller final : public UpdateInstaller {
 public:
  explicit AppImageInstaller(std::optional<std::filesystem::path> appimage)
      : appimage_(std::move(appimage)) {}
  Status can_install() const override;
  // The AppImage's own path, links followed.
  Result<std::filesystem::path> package_place() const override;
  Result<std::filesystem::path> install(const std::filesystem::path& package) override;

 private:
  std::optional<std::filesystem::path> appimage_;
};

inline constexpr std::string_view kPackageManagerMessage =
    "This copy of Brindo was not installed as an AppImage: its updates come from your package "
    "manager";

}  // namespace brindo
