// The random runs of random_crossings.h as they are, and with the server's database put back
// from an older copy of itself.

#include "random_crossings.h"

namespace brindo::testing {
namespace {

// The same runs, but for the server: at one point its database is copied aside, and later put
// back in place of the one it became, as a restore from a backup would. The moments come from a
// random source of their own, so the devices do what they do in the run above.
class PutBackCrossingsTest : public RandomCrossingsTest {
 protected:
  void SetUp() override {
    RandomCrossingsTest::SetUp();
    std::mt19937 moments(GetParam() ^ 0x5eed5u);
    copy_at_ = std::uniform_int_distribution<int>(10, kOperations / 2)(moments);
    put_back_at_ = copy_at_ + std::uniform_int_distribution<int>(20, kOperations / 3)(moments);
  }
  void before_operation(int op) override {
    if (op == copy_at_) {
      copy_server();
      log_.push_back({"", "#" + std::to_string(op) + " server copied"});
    }
    if (op == put_back_at_) {
      put_back_server();
      log_.push_back({"", "#" + std::to_string(op) + " server put back to the copy"});
    }
  }

  int copy_at_ = 0;
  int put_back_at_ = 0;
};

TEST_P(RandomCrossingsTest, EveryCopyEndsEqual) { play(); }

TEST_P(PutBackCrossingsTest, EveryCopyEndsEqual) { play(); }

// Seeds 1, 2 and 3, and 24, 77, 79, 107, 160, 175, 283, 415 and 1288, whose runs each once
// ended with copies apart or never went quiet; 27 (a step edited in the page that brought its
// task back) and 1152 (a member's runs failing after a page left a task on the Inbox list).
INSTANTIATE_TEST_SUITE_P(Seeds, RandomCrossingsTest,
                         ::testing::ValuesIn(crossing_seeds({1, 2, 3, 24, 27, 77, 79, 107, 160, 175,
                                                             283, 415, 1152, 1288})),
                         seed_name);
// With the server put back, seeds 225, 646 and 973 once ended with copies apart.
INSTANTIATE_TEST_SUITE_P(Seeds, PutBackCrossingsTest,
                         ::testing::ValuesIn(crossing_seeds({1, 2, 3, 225, 646, 973})), seed_name);

}  // namespace
}  // namespace brindo::testing
