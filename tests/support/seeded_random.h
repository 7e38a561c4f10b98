#pragma once
// A random source that gives the same bytes for the same seed: keys made in a test come out the
// same in every run, so that what their order decides (which shared space a run pulls first)
// does not change from one run to the next.

#include <cstdint>
#include <random>

#include "net/random_source.h"

namespace brindo::testing {

class SeededRandom final : public RandomSource {
 public:
  explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}
  Status fill(std::span<std::uint8_t> out) override {
    for (std::uint8_t& byte : out) byte = static_cast<std::uint8_t>(engine_());
    return {};
  }

 private:
  std::mt19937_64 engine_;
};

}  // namespace brindo::testing
