// The share name: saving it through the store step, and the default from the login name.

#include <gtest/gtest.h>

#include "commands/share_name.h"
#include "commands/store_access/app_state.h"
#include "core/store/meta_keys.h"
#include "support/fixed_clock.h"
#include "support/result_asserts.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace brindo {
namespace {

class ShareNameTest : public ::testing::Test {
 protected:
  // The body runs after the members are built, so dir_ is ready when the database is opened in it.
  ShareNameTest() { state_ = std::move(*open_app_state(dir_ / "brindo.db")); }
  std::optional<std::string> stored() {
    return *meta_get(state_->shared().unguarded(), meta_key::kShareName);
  }

  // Declared before state_ and therefore destroyed after it: the folder outlives the open
  // database.
  testing::TempDir dir_;
  std::unique_ptr<AppState> state_;
};

TEST_F(ShareNameTest, SavingTrimsAndRefusesBlanks) {
  // The no-break space U+00A0 is trimmed like the ordinary space and the tab.
  ASSERT_OK(save_share_name(*state_, " \u00A0Mira Lind\t"));
  EXPECT_EQ(stored(), "Mira Lind");
  EXPECT_EQ(state_->shared().holder().get(), "a command");

  // The first save left "a command" behind, so another label is needed to show whether the blank
  // name gets as far as the store.
  state_->shared().holder().set(holder_label::kSync);
  auto blank = save_share_name(*state_, " \u2003 ");
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().message(), "Type your name first: the others see it.");
  EXPECT_EQ(stored(), "Mira Lind");
  EXPECT_EQ(state_->shared().holder().get(), "sync");  // the store was not taken
  EXPECT_EQ(state_->last_txn_seq().load(), 0);
}

TEST_F(ShareNameTest, ALongNameIsCutToSixtyCharactersAndGivenBack) {
  std::string name = "  ";
  // Once the two leading spaces are trimmed, index 59 is the 60th character and the last one kept.
  // "é" takes two bytes, so a cut counted in bytes would give a shorter name.
  for (int i = 0; i < 75; ++i) name += (i == 59 ? " " : "\u00E9");
  auto saved = save_share_name(*state_, name);
  ASSERT_TRUE(saved);
  std::string expected;
  for (int i = 0; i < 59; ++i) expected += "\u00E9";
  expected += " ";  // the cut is not trimmed again
  EXPECT_EQ(*saved, expected);
  EXPECT_EQ(stored(), expected);
}

TEST_F(ShareNameTest, TheDefaultComesFromTheStoreThenTheLoginName) {
  struct Case {
    std::optional<std::string> username, user, expected_from_env;
  };
  // An empty USERNAME counts as set and hides USER, while one that is not valid UTF-8 is passed
  // over for USER. The "ß" literal is split because the "e" after it would be read as another hex
  // digit of \x9F.
  const Case cases[] = {
      {"mira", "other", "Mira"},
      {std::nullopt,
       "\xC3\x9F"
       "en",
       "SSen"},  // ß upper-cases to two characters
      {"", "other", ""},
      {std::nullopt, std::nullopt, ""},
      {"\xFF", "bo", "Bo"},  // USERNAME not valid UTF-8
  };
  for (const Case& c : cases) {
    testing::ScopedEnv username("USERNAME", c.username);
    testing::ScopedEnv user("USER", c.user);
    EXPECT_EQ(ASSERT_VALUE(default_share_name(state_->shared().unguarded())), c.expected_from_env);
  }
  ASSERT_TRUE(
      meta_set(state_->shared().unguarded(), meta_key::kShareName, std::string("lower case")));
  // The stored name wins over the login name and keeps its small first letter.
  testing::ScopedEnv username("USERNAME", "mira");
  EXPECT_EQ(ASSERT_VALUE(default_share_name(state_->shared().unguarded())), "lower case");
}

TEST(TodayText, FollowsTheLocalDateAcrossMidnight) {
  testing::ScopedEnv tz("TZ", "Europe/Berlin");
  // Berlin is one hour ahead of UTC in March, so 23:00 UTC is already midnight of the 6th there.
  EXPECT_EQ(today_text(testing::FixedClock(1709679600000)), "2024-03-06");  // 23:00 UTC
  testing::ScopedEnv tz2("TZ", "America/New_York");
  // One hour later it is the 6th in UTC but still 19:00 on the 5th in New York.
  EXPECT_EQ(today_text(testing::FixedClock(1709683200000)), "2024-03-05");  // 00:00 UTC
}

}  // namespace
}  // namespace brindo
