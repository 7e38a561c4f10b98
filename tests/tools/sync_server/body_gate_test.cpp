// The body gate's bounds: a few strangers at once, their bytes counted as they arrive, and the
// large bodies of known accounts within a budget of declared lengths.

#include "sync_server/body_gate.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

namespace brindo::sync_server::testing {
namespace {

constexpr std::size_t kLargest = 64 << 20;

TEST(BodyGateTest, BoundsStrangersByWhatArrivesAndLargeBodiesByTheirLength) {
  BodyGate gate(kLargest);
  // A stranger declaring the largest body and sending little holds one place and what it sent.
  std::optional<BodyGate::Pass> slow = gate.enter(kLargest, true);
  ASSERT_TRUE(slow);
  EXPECT_TRUE(slow->arrived(5 << 10));
  std::vector<BodyGate::Pass> strangers;
  for (std::size_t i = 1; i < kStrangerBodies; ++i) {
    auto pass = gate.enter(std::nullopt, true);
    ASSERT_TRUE(pass) << "stranger " << i << " beside the slow one";
    strangers.push_back(std::move(*pass));
  }
  EXPECT_FALSE(gate.enter(100, true)) << "one stranger more";
  // What has arrived of them all stays within one largest body.
  EXPECT_TRUE(strangers[0].arrived(kLargest - (5 << 10)));
  EXPECT_FALSE(strangers[1].arrived(1)) << "past one largest body, all strangers together";
  strangers.clear();  // those bodies are done: their places and bytes come back
  EXPECT_TRUE(gate.enter(100, true));
  EXPECT_TRUE(slow->arrived(kLargest - (5 << 10)));

  // Known accounts: small bodies always; large ones by their declared length, within two largest
  // bodies together, strangers not counted.
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(gate.enter(kSmallBody, false));
  std::optional<BodyGate::Pass> first = gate.enter(60 << 20, false);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->arrived(60 << 20));
  std::optional<BodyGate::Pass> second = gate.enter(60 << 20, false);
  ASSERT_TRUE(second);
  EXPECT_FALSE(gate.enter(30 << 20, false)) << "past the budget";
  EXPECT_FALSE(gate.enter(std::nullopt, false)) << "no declared length counts as the largest";
  first.reset();
  EXPECT_TRUE(gate.enter(30 << 20, false));
}

TEST(BodyGateTest, PlacesComeBackWholeWhenManyThreadsEnterAndLeave) {
  BodyGate gate(kLargest);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&gate, t] {
      for (int i = 0; i < 20000; ++i) {
        const bool stranger = (i + t) % 2 == 0;
        if (auto pass = gate.enter(stranger ? 100 : 8 << 20, stranger)) (void)pass->arrived(100);
      }
    });
  for (auto& thread : threads) thread.join();
  // Every place and byte given back: the whole of each bound is there again.
  std::vector<BodyGate::Pass> strangers;
  for (std::size_t i = 0; i < kStrangerBodies; ++i) {
    auto pass = gate.enter(std::nullopt, true);
    ASSERT_TRUE(pass) << "stranger place " << i;
    strangers.push_back(std::move(*pass));
  }
  EXPECT_TRUE(strangers[0].arrived(kLargest));
  EXPECT_TRUE(gate.enter(kLargest, false));
  EXPECT_TRUE(gate.enter(kLargest, false));
}

}  // namespace
}  // namespace brindo::sync_server::testing
