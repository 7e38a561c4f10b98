#include "desktop/render_node.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace brindo::testing {
namespace {

TEST(RenderNode, OnlyARenderNodeCountsAsAGpu) {
  TempDir dir;
  EXPECT_FALSE(has_render_node(dir / "missing"));
  EXPECT_FALSE(has_render_node(dir.path()));
  // A display controller alone (a virtual machine's, say) draws nothing itself.
  std::ofstream(dir / "card0");
  EXPECT_FALSE(has_render_node(dir.path()));
  std::ofstream(dir / "renderD128");
  EXPECT_TRUE(has_render_node(dir.path()));
}

}  // namespace
}  // namespace brindo::testing
