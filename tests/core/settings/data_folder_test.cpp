/*
 * Checks how the data folder is chosen from the environment and when a variable counts as set.
 * XDG_DATA_HOME wins over HOME, but not when it is empty or relative; with neither usable the
 * result is an error. Each ScopedEnv holds for one block, so the cases do not affect each other.
 */
#include "core/settings/data_folder.h"

#include <gtest/gtest.h>

#include "core/settings/environment.h"
#include "support/result_asserts.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

TEST(DataFolderTest, XdgDataHomeThenHome) {
  TempDir tmp;
  const std::string home = (tmp / "home").string();
  const std::string xdg = (tmp / "xdg").string();
  struct Case {
    std::optional<std::string> home, xdg;
    std::optional<fs::path> want;  // nullopt: "environment variable not found"
  };
  const std::vector<Case> cases = {
      {home, xdg, tmp / "xdg" / "com.mirel.brindo"},
      {std::nullopt, xdg, tmp / "xdg" / "com.mirel.brindo"},
      {home, std::nullopt, tmp / "home" / ".local" / "share" / "com.mirel.brindo"},
      {home, "", tmp / "home" / ".local" / "share" / "com.mirel.brindo"},
      {home, "relative/data", tmp / "home" / ".local" / "share" / "com.mirel.brindo"},
      {std::nullopt, std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {std::nullopt, "relative/data", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.home.value_or("<unset>") + " | " + c.xdg.value_or("<unset>"));
    ScopedEnv h("HOME", c.home);
    ScopedEnv x("XDG_DATA_HOME", c.xdg);
    const auto got = data_folder();
    if (c.want) {
      ASSERT_OK(got);
      EXPECT_EQ(*got, *c.want);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().full(), "environment variable not found");
    }
  }
  // Working out the path must not create it: neither base folder exists, though the cases named
  // both.
  EXPECT_FALSE(fs::exists(tmp / "home"));
  EXPECT_FALSE(fs::exists(tmp / "xdg"));
}

TEST(EnvironmentTest, SwitchesCountOnlyWhenPresentValidAndNotEmpty) {
  const char* name = "BRINDO_TEST_SWITCH";
  {
    ScopedEnv v(name, std::nullopt);
    EXPECT_EQ(env_switch(name), std::nullopt);
    EXPECT_FALSE(env_present(name));
  }
  {
    // An empty value is where the two calls differ: present, yet no switch.
    ScopedEnv v(name, "");
    EXPECT_EQ(env_switch(name), std::nullopt);
    EXPECT_TRUE(env_present(name));
  }
  {
    // A lone E9 byte is not valid UTF-8, so both calls treat the variable as absent; the next
    // block writes the same letter as C3 A9 and passes.
    ScopedEnv v(name, "caf\xE9");
    EXPECT_EQ(env_switch(name), std::nullopt);
    EXPECT_FALSE(env_present(name));
  }
  {
    ScopedEnv v(name, "/tmp/caf\xC3\xA9.db");
    EXPECT_EQ(env_switch(name), "/tmp/caf\xC3\xA9.db");
    EXPECT_TRUE(env_present(name));
  }
}

}  // namespace
}  // namespace brindo
