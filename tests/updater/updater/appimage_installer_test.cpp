#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "support/file_text.h"
#include "support/temp_dir.h"
#include "updater/update_installer.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;

TEST(AppImageInstaller, ReplacesTheAppImageBesideItself) {
  TempDir dir;
  const fs::path appimage = dir / "Brindo.AppImage";
  std::ofstream(appimage) << "old program";
  ::chmod(appimage.c_str(), 0750);

  AppImageInstaller installer(appimage);
  ASSERT_TRUE(installer.can_install());
  auto started = installer.install("new program");
  ASSERT_TRUE(started) << started.error().message();
  EXPECT_EQ(*started, appimage);
  EXPECT_EQ(read_file(appimage), "new program");
  struct stat info {};
  ASSERT_EQ(::stat(appimage.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0750u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
      << "no temporary file is left";
}

TEST(AppImageInstaller, WithoutAnAppImageUpdatesComeFromThePackageManager) {
  AppImageInstaller installer(std::nullopt);
  auto refused = installer.can_install();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), kPackageManagerMessage);
  EXPECT_FALSE(installer.install("new program"));
}

TEST(AppImageInstaller, AMissingAppImageIsAnErrorAndNothingIsWritten) {
  TempDir dir;
  AppImageInstaller installer(dir / "gone" / "Brindo.AppImage");
  auto failed = installer.install("new program");
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().message().find("Brindo.AppImage"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace brindo
