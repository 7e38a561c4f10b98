#pragma once
// Checks on Result values that show the whole error chain when they fail, instead of
// dereferencing a result nobody looked at.
//
//   ASSERT_OK(meta_set(store, "k", "v"));                 // a Status or a Result
//   EXPECT_EQ(ASSERT_VALUE(push_account(client, {})), 5);  // the value, or the test stops
//
// Both end the test (a fatal failure) when the result is an error, so they only work where
// ASSERT_TRUE does: in functions returning void. ASSERT_VALUE uses GCC's statement expressions.

#include <gtest/gtest.h>

#include <utility>

#define ASSERT_OK(expr)                                              \
  do {                                                               \
    const auto& brindo_ok_result_ = (expr);                          \
    ASSERT_TRUE(brindo_ok_result_.has_value())                       \
        << #expr << " failed: " << brindo_ok_result_.error().full(); \
  } while (false)

#define ASSERT_VALUE(expr)                                                                     \
  ({                                                                                           \
    auto&& brindo_value_result_ = (expr);                                                      \
    if (!brindo_value_result_.has_value()) {                                                   \
      GTEST_FATAL_FAILURE_("") << #expr << " failed: " << brindo_value_result_.error().full(); \
    }                                                                                          \
    std::move(brindo_value_result_).value();                                                   \
  })
