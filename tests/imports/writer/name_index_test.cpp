/*
 * Checks that fold_name makes names comparable regardless of case, without trimming them.
 */
#include "imports/name_index.h"

#include <gtest/gtest.h>

namespace brindo {
namespace {

TEST(FoldName, FoldsFullyAndGrowsWhenItMust) {
  EXPECT_EQ(fold_name("ÄRGER"), fold_name("Ärger"));
  EXPECT_EQ(fold_name("Straße"), "strasse");
  EXPECT_EQ(fold_name(" Work "), " work ");
  // Twenty repeats take 40 bytes and fold to 60, outgrowing the input's size.
  std::string apostrophes;
  std::string folded;
  for (int i = 0; i < 20; ++i) {
    apostrophes += "\u0149";  // 2 bytes that fold to 3
    folded +=
        "\u02BC"
        "n";
  }
  EXPECT_EQ(fold_name(apostrophes), folded);
}

}  // namespace
}  // namespace brindo
