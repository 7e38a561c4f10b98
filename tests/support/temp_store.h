#pragma once
// A store opened on a fresh database in a temporary folder, with a fixed wall clock.

#include <gtest/gtest.h>

#include <string>

#include "core/store/store.h"
#include "support/fixed_clock.h"
#include "support/temp_dir.h"

namespace brindo::testing {

// 2026-03-05T07:08:09Z
inline constexpr std::int64_t kDefaultNowMs = 1772694489000;

class TempStore {
 public:
  explicit TempStore(std::int64_t now_ms = kDefaultNowMs);

  Store& operator*() { return store_; }
  Store* operator->() { return &store_; }
  Store& store() { return store_; }
  FixedClock& clock() { return clock_; }
  std::string path() const { return (dir_ / "brindo.db").string(); }
  const TempDir& dir() const { return dir_; }

  // Closes the store and opens the same file again (same fixed clock).
  void reopen();

 private:
  TempDir dir_;
  FixedClock clock_;
  Store store_;
};

}  // namespace brindo::testing
