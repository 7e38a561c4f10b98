/*
 * Checks that the variables for the sign-in and Graph addresses take effect only while BRINDO_DB
 * is set too; otherwise the built-in https addresses hold.
 */
#include "mstodo_online/mstodo_endpoints.h"

#include <gtest/gtest.h>

#include "support/scoped_env.h"

namespace brindo::testing {
namespace {

TEST(MsTodoEndpoints, TheAddressesMoveOnlyForATestInstance) {
  ScopedEnv login("BRINDO_MSTODO_LOGIN_URL", "http://127.0.0.1:9/login/");
  ScopedEnv graph("BRINDO_MSTODO_GRAPH_URL", "http://127.0.0.1:9/v1.0");
  {
    ScopedEnv db("BRINDO_DB", std::nullopt);
    const MsTodoEndpoints built_in = mstodo_endpoints();
    EXPECT_TRUE(built_in.authority.starts_with("https://")) << built_in.authority;
    EXPECT_TRUE(built_in.authority.ends_with("/consumers/oauth2/v2.0")) << built_in.authority;
    EXPECT_TRUE(built_in.graph_base.starts_with("https://")) << built_in.graph_base;
    EXPECT_TRUE(built_in.graph_base.ends_with("/v1.0")) << built_in.graph_base;
    EXPECT_EQ(built_in.client_id.size(), 36u);
  }
  ScopedEnv db("BRINDO_DB", "/tmp/test.db");
  const MsTodoEndpoints test = mstodo_endpoints();
  // The slash at the end of the variable's value is dropped, so ".../login/" becomes ".../login"
  // and a path such as "/authorize" can be appended without doubling it.
  EXPECT_EQ(test.authority, "http://127.0.0.1:9/login");
  EXPECT_EQ(test.graph_base, "http://127.0.0.1:9/v1.0");
}

}  // namespace
}  // namespace brindo::testing
