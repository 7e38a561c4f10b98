#pragma once
// Random sources for tests: one that repeats fixed bytes, one that always fails.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "net/random_source.h"

namespace brindo::testing {

// Fills every request with `bytes` repeated from the start.
class FixedRandom final : public RandomSource {
 public:
  explicit FixedRandom(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  Status fill(std::span<std::uint8_t> out) override {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = bytes_[i % bytes_.size()];
    return {};
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

class FailingRandom final : public RandomSource {
 public:
  explicit FailingRandom(std::string reason) : reason_(std::move(reason)) {}
  Status fill(std::span<std::uint8_t>) override { return fail("no randomness: " + reason_); }

 private:
  std::string reason_;
};

}  // namespace brindo::testing
