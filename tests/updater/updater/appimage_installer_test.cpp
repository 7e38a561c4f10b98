/*
 * Runs the AppImage installer on real files in a temporary folder. A package is first written
 * where package_place points, then handed to install, and the tests look at what lies on disk
 * afterwards. They cover an AppImage that exists, an installer made without one, and a path whose
 * folder is missing.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "core/base/atomic_file.h"
#include "support/file_text.h"
#include "support/result_asserts.h"
#include "support/temp_dir.h"
#include "updater/update_installer.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;

// A package downloaded beside the installer's place, as the updater does.
fs::path package_beside(const UpdateInstaller& installer, const std::string& content) {
  auto made = create_file_beside(installer.package_place().value());
  EXPECT_TRUE(made) << made.error().message();
  // The file comes back open, so it is written and closed here before the installer sees its path.
  const auto [fd, path] = *made;
  EXPECT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ::close(fd);
  return path;
}

TEST(AppImageInstaller, ReplacesTheAppImageBesideItself) {
  TempDir dir;
  const fs::path appimage = dir / "Brindo.AppImage";
  std::ofstream(appimage) << "old program";
  ::chmod(appimage.c_str(), 0750);

  AppImageInstaller installer(appimage);
  ASSERT_TRUE(installer.can_install());
  const fs::path package = package_beside(installer, "new program");
  EXPECT_EQ(package.parent_path(), dir.path());
  auto started = ASSERT_VALUE(installer.install(package));
  EXPECT_EQ(started, appimage);
  EXPECT_EQ(read_file(appimage), "new program");
  struct stat info {};
  ASSERT_EQ(::stat(appimage.c_str(), &info), 0);
  // The package file was created separately from the old program, so finding 0750 here shows that
  // install carried the mode over. The mask drops the file type bits.
  EXPECT_EQ(info.st_mode & 07777, 0750u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
      << "the package took the AppImage's place";
}

TEST(AppImageInstaller, WithoutAnAppImageUpdatesComeFromThePackageManager) {
  AppImageInstaller installer(std::nullopt);
  auto refused = installer.can_install();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), kPackageManagerMessage);
  EXPECT_FALSE(installer.package_place());
  EXPECT_FALSE(installer.install("/nowhere/package"));
}

TEST(AppImageInstaller, AMissingAppImageIsAnErrorAndNothingIsWritten) {
  TempDir dir;
  // The folder `gone` is never created, so there is no program to replace and nowhere to put a
  // package beside it.
  AppImageInstaller installer(dir / "gone" / "Brindo.AppImage");
  EXPECT_FALSE(installer.package_place());
  auto failed = installer.install(dir / "package");
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().message().find("Brindo.AppImage"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace brindo
