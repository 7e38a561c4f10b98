// The body gate's bounds: a few strangers at once and a few of one peer group, their bytes
// counted as they arrive, and the large bodies of known accounts within a budget of declared
// lengths.

#include "sync_server/body_gate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sync_server/peer_group.h"

namespace brindo::sync_server::testing {
namespace {

constexpr std::size_t kLargest = 64 << 20;

TEST(BodyGateTest, BoundsStrangersByWhatArrivesAndLargeBodiesByTheirLength) {
  BodyGate gate(kLargest);
  // A stranger declaring the largest body and sending little holds one place and what it sent.
  std::optional<BodyGate::Pass> slow = gate.enter(kLargest, true, "192.0.2.1");
  ASSERT_TRUE(slow);
  EXPECT_TRUE(slow->arrived(5 << 10));
  std::vector<BodyGate::Pass> strangers;
  for (std::size_t i = 1; i < kStrangerBodies; ++i) {
    auto pass = gate.enter(std::nullopt, true, "198.51.100." + std::to_string(i));
    ASSERT_TRUE(pass) << "stranger " << i << " beside the slow one";
    strangers.push_back(std::move(*pass));
  }
  EXPECT_FALSE(gate.enter(100, true, "203.0.113.1")) << "one stranger more";
  // What has arrived of them all stays within one largest body.
  EXPECT_TRUE(strangers[0].arrived(kLargest / 2));
  EXPECT_TRUE(strangers[1].arrived(kLargest / 2 - (5 << 10)));
  EXPECT_FALSE(strangers[2].arrived(1)) << "past one largest body, all strangers together";
  strangers.clear();  // those bodies are done: their places and bytes come back
  EXPECT_TRUE(gate.enter(100, true, "203.0.113.1"));
  EXPECT_TRUE(slow->arrived(kLargest / 2 - (5 << 10)));

  // Known accounts: small bodies always; large ones by their declared length, within two largest
  // bodies together, strangers not counted.
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(gate.enter(kSmallBody, false, "192.0.2.1"));
  std::optional<BodyGate::Pass> first = gate.enter(60 << 20, false, "192.0.2.1");
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->arrived(60 << 20));
  std::optional<BodyGate::Pass> second = gate.enter(60 << 20, false, "192.0.2.1");
  ASSERT_TRUE(second);
  EXPECT_FALSE(gate.enter(30 << 20, false, "192.0.2.1")) << "past the budget";
  EXPECT_FALSE(gate.enter(std::nullopt, false, "192.0.2.1"))
      << "no declared length counts as the largest";
  first.reset();
  EXPECT_TRUE(gate.enter(30 << 20, false, "192.0.2.1"));
}

// One peer group's strangers hold a few places and half the strangers' bytes at most, however
// its addresses differ, and another group is let in beside them.
TEST(BodyGateTest, OnePeerGroupsStrangersLeaveRoomForOtherGroups) {
  const struct Case {
    const char* what;
    std::vector<const char*> crowd;  // addresses of one group, taken in turn
    const char* other;               // of another group
  } cases[] = {
      {"one IPv4 address", {"192.0.2.7"}, "192.0.2.8"},
      {"IPv4 also mapped into IPv6", {"192.0.2.7", "::ffff:192.0.2.7"}, "::ffff:192.0.2.8"},
      {"IPv6 addresses of one /64", {"2001:db8:1:2::1", "2001:db8:1:2:ffff::9"}, "2001:db8:1:3::1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BodyGate gate(kLargest);
    const auto crowd = [&c](std::size_t i) { return peer_group(c.crowd[i % c.crowd.size()]); };
    std::vector<BodyGate::Pass> held;
    for (std::size_t i = 0; i < kStrangerBodiesPerPeer; ++i) {
      auto pass = gate.enter(std::nullopt, true, crowd(i));
      ASSERT_TRUE(pass) << "place " << i << " of the group";
      held.push_back(std::move(*pass));
    }
    EXPECT_FALSE(gate.enter(2, true, crowd(kStrangerBodiesPerPeer))) << "one more of the group";
    EXPECT_TRUE(gate.enter(std::nullopt, false, crowd(0))) << "a known account's body";
    // The group sends half of one largest body, and no more; the other group the other half.
    EXPECT_TRUE(held.back().arrived(kLargest / 2 - 1));
    EXPECT_FALSE(held[0].arrived(2)) << "past the group's half";
    std::optional<BodyGate::Pass> other = gate.enter(std::nullopt, true, peer_group(c.other));
    ASSERT_TRUE(other) << "another group beside them";
    EXPECT_TRUE(other->arrived(kLargest / 2));
    // A body of the group that ends gives its place and bytes back to the group.
    held.pop_back();
    auto again = gate.enter(std::nullopt, true, crowd(1));
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->arrived(kLargest / 2 - 1));
  }
}

TEST(BodyGateTest, PlacesComeBackWholeWhenManyThreadsEnterAndLeave) {
  BodyGate gate(kLargest);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&gate, t] {
      // Three groups, each of several threads: their counts are shared.
      const std::string peer = "192.0.2." + std::to_string(t % 3);
      for (int i = 0; i < 20000; ++i) {
        const bool stranger = (i + t) % 2 == 0;
        if (auto pass = gate.enter(stranger ? 100 : 8 << 20, stranger, peer))
          (void)pass->arrived(100);
      }
    });
  for (auto& thread : threads) thread.join();
  // Every place and byte given back: the whole of each bound is there again.
  std::vector<BodyGate::Pass> strangers;
  for (std::size_t i = 0; i < kStrangerBodies; ++i) {
    auto pass =
        gate.enter(std::nullopt, true, "192.0.2." + std::to_string(i / kStrangerBodiesPerPeer));
    ASSERT_TRUE(pass) << "stranger place " << i;
    strangers.push_back(std::move(*pass));
  }
  EXPECT_TRUE(strangers[0].arrived(kLargest / 2));
  EXPECT_TRUE(strangers[kStrangerBodiesPerPeer].arrived(kLargest / 2));
  EXPECT_TRUE(gate.enter(kLargest, false, "192.0.2.1"));
  EXPECT_TRUE(gate.enter(kLargest, false, "192.0.2.1"));
}

}  // namespace
}  // namespace brindo::sync_server::testing
