#include <gtest/gtest.h>

#include "desktop/page_view.h"

namespace brindo {
namespace {

TEST(NavigationLock, OnlyNavigationsWithinTheAppsPageOriginAreUsed) {
  const struct {
    WebKitPolicyDecisionType type;
    const char* uri;
    bool allowed;
  } cases[] = {
      {WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION, "brindo://app/index.html", true},
      {WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION, "brindo://app/index.html#capture", true},
      {WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION, "file:///etc/passwd", false},
      {WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION, "https://example.com/", false},
      {WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION, "brindo://task/abc", false},
      {WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION, "brindo://apple/index.html", false},
      {WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION, "brindo://app/index.html", false},
      {WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION, "https://example.com/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(navigation_allowed(c.type, c.uri), c.allowed) << c.uri;
}

}  // namespace
}  // namespace brindo
