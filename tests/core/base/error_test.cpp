/*
 * Builds error chains by nested wraps and through two small functions, then compares their texts,
 * kinds and codes. parse_positive makes the failure, doubled passes it on, and with_context puts a
 * message in front of it while leaving a successful value alone.
 */
#include "core/base/error.h"

#include <gtest/gtest.h>

namespace brindo {
namespace {

Result<int> parse_positive(int v) {
  if (v <= 0) return fail("not positive");
  return v;
}

Result<int> doubled(int v) {
  // For -1 this line returns from doubled with the error of parse_positive; for 4 it yields 4, and
  // the result is 8.
  const int x = BRINDO_TRY(parse_positive(v));
  return x * 2;
}

TEST(ErrorTest, FullFormJoinsTheChainOutermostFirst) {
  const Error e =
      Error::wrap("backup failed", Error::wrap("creating /x", Error("Permission denied")));
  EXPECT_EQ(e.message(), "backup failed");
  EXPECT_EQ(e.full(), "backup failed: creating /x: Permission denied");
  ASSERT_NE(e.cause(), nullptr);
  EXPECT_EQ(e.cause()->message(), "creating /x");
}

TEST(ErrorTest, TryPropagatesAndContextWraps) {
  EXPECT_EQ(doubled(4).value(), 8);
  const auto r = with_context(doubled(-1), "opening db");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().full(), "opening db: not positive");
  EXPECT_EQ(with_context(doubled(2), "ctx").value(), 4);
}

TEST(ErrorTest, ContextKeepsTheKindAndTheOutermostMessageKeepsItToo) {
  const Error e = Error::wrap("saving", Error::sqlite("database is locked", 5, ErrorKind::kBusy));
  EXPECT_EQ(e.kind(), ErrorKind::kBusy);
  EXPECT_EQ(e.sqlite_code(), 5);
  // Cutting drops the text of the causes but not the kind and code, so callers can still tell a
  // busy database from other failures.
  const Error cut = e.outermost();
  EXPECT_EQ(cut.full(), "saving");
  EXPECT_EQ(cut.kind(), ErrorKind::kBusy);
  EXPECT_EQ(cut.sqlite_code(), 5);
  EXPECT_EQ(Error("plain").kind(), ErrorKind::kOther);
  EXPECT_EQ(Error("plain").sqlite_code(), 0);
  EXPECT_EQ(fail("gone", ErrorKind::kNotFound).error().kind(), ErrorKind::kNotFound);
}

}  // namespace
}  // namespace brindo
