// The random run of random_crossings.h over three shared projects, Carol's "Attic" shared with
// Alice besides, and with more befalling them: members leave a share and join it again, files
// are attached to tasks while they move, one device is put back from an older copy of its own
// database, and one device's clock is set back. Every membership is taken up again before the
// devices sync until quiet; then every copy must be alike and every live attachment's file on
// every device that holds it.

#include "random_crossings.h"
#include "sync/share_end.h"

namespace brindo::testing {
namespace {

// A membership that may end and begin again: an account's devices in a project another
// account shares, and the device of the owner that invites them back.
struct Membership {
  std::string project;
  std::string name;  // the member's display name
  std::vector<Seat*> devices;
  Seat* owner;
  bool left = false;
};

class RandomSharesTest : public RandomCrossingsTest {
 protected:
  void SetUp() override {
    RandomCrossingsTest::SetUp();
    if (HasFatalFailure()) return;
    later(c1, EntityKind::Project, kAttic, {{"title", "Attic"}});
    later(c1, EntityKind::Task, kAtticTask,
          {{"title", "Sort boxes"}, {"project_id", kAttic}, {"list", "next"}});
    auto link = create_share(c1.shared(), kAttic, "Carol", options(c1), share_keys);
    ASSERT_TRUE(link) << link.error().full();
    join(a1, *link, "Alice");
    settle();
    tasks_.push_back(kAtticTask);
    for (const std::size_t seat : {0, 1, 3}) seats_[seat].places.push_back(kAttic);
    shares_[kAttic] = {&seats_[0], &seats_[1], &seats_[3]};
    memberships_ = {{kProject, "Bob", {&seats_[2]}, &seats_[0]},
                    {kProject, "Carol", {&seats_[3]}, &seats_[0]},
                    {kShed, "Carol", {&seats_[3]}, &seats_[2]},
                    {kAttic, "Alice", {&seats_[0], &seats_[1]}, &seats_[3]}};
    check_files_ = true;

    // The moments of the put-back and of the clock set back come from a random source of their
    // own.
    std::mt19937 moments(GetParam() ^ 0xc10c4u);
    const auto between = [&](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(moments);
    };
    put_back_seat_ = static_cast<std::size_t>(between(0, 3));
    copy_at_ = between(10, kOperations / 2);
    put_back_at_ = copy_at_ + between(20, kOperations / 3);
    behind_seat_ = static_cast<std::size_t>(between(0, 3));
    behind_at_ = between(0, kOperations - 20);
    behind_by_ = between(5, 300) * std::int64_t{1000};
  }

  void before_operation(int op) override {
    Seat& restored = seats_[put_back_seat_];
    if (op == copy_at_) {
      restored.device->snapshot(copies_.path() / "device.db");
      log_.push_back({"", "#" + std::to_string(op) + " " + restored.name + " copied"});
    }
    if (op == put_back_at_) {
      restored.device->restore(copies_.path() / "device.db");
      log_.push_back(
          {"", "#" + std::to_string(op) + " " + restored.name + " put back to its copy"});
    }
    if (op == behind_at_) {
      behind_ = seats_[behind_seat_].device;
      behind_ms_ = behind_by_;
      log_.push_back({"", "#" + std::to_string(op) + " " + seats_[behind_seat_].name +
                              "'s clock set back " + std::to_string(behind_by_ / 1000) + " s"});
    }
  }

  void one_operation(int op) override {
    const std::size_t roll = pick(100);
    if (roll < 5) {
      attach(op);
    } else if (roll < 8) {
      leave_or_join(op, memberships_[pick(memberships_.size())]);
    } else {
      RandomCrossingsTest::one_operation(op);
    }
  }

  // A new file on a task the seat's person holds.
  void attach(int op) {
    Seat& seat = seats_[pick(seats_.size())];
    const std::vector<std::string> mine = held(seat);
    if (mine.empty()) return;
    const std::string& task = mine[pick(mine.size())];
    wall(*seat.device);
    const std::string name = "f" + std::to_string(op) + ".txt";
    const std::string id =
        attach_file(*seat.device, copies_.path(), name, "file of #" + std::to_string(op), task);
    note(op, seat, task, "attach " + name + " " + id.substr(24));
  }

  // The member leaves the share, or joins it again on a new invite, from one of its devices
  // that is not off.
  void leave_or_join(int op, Membership& member) {
    Seat& seat = *member.devices[pick(member.devices.size())];
    if (off_ == &seat || off_ == member.owner) return;
    wall(*seat.device);
    if (member.left) {
      const std::string failed = rejoin(member, seat);
      note(op, seat, "",
           "joins " + project_name(member.project) + " again" +
               (failed.empty() ? "" : ": no invite, " + failed));
      return;
    }
    const std::string space = space_of(*member.owner->device, member.project);
    const Status left = leave_share(seat.device->shared(), space, options(*seat.device));
    EXPECT_TRUE(left) << left.error().full();
    member.left = true;
    note(op, seat, "", "leaves " + project_name(member.project));
  }

  // The owner's device makes an invite and the seat joins with it; gives why no invite could be
  // made (its project was deleted, an undo of its making among them), or "".
  std::string rejoin(Membership& member, Seat& seat) {
    wall(*member.owner->device);
    const std::string space = space_of(*member.owner->device, member.project);
    auto invite = create_invite(member.owner->device->shared(), space, member.owner->name, nullptr,
                                share_keys);
    if (!invite) return invite.error().full();
    wall(*seat.device);
    join(*seat.device, *invite, member.name);
    member.left = false;
    return "";
  }

  // Every member that left takes the share up again, so that every copy can be held alike; one
  // that cannot is no member of it any more, and its copies are its own.
  void before_settling() override {
    for (Membership& member : memberships_) {
      if (!member.left) continue;
      Seat& seat = *member.devices.front();
      const std::string failed = rejoin(member, seat);
      if (HasFatalFailure()) return;
      log_.push_back({"", seat.name + " joins " + project_name(member.project) +
                              " again at the end" +
                              (failed.empty() ? "" : ": no invite, " + failed)});
      if (failed.empty()) continue;
      std::vector<Seat*>& members = shares_[member.project];
      for (Seat* gone : member.devices) std::erase(members, gone);
    }
  }

  std::string space_of(Device& d, const std::string& project) {
    return d.with(
        [&](Store& s) { return active_share_of_project(s, project).value().value_or(""); });
  }

  std::vector<Membership> memberships_;
  TempDir copies_;
  std::size_t put_back_seat_ = 0;
  int copy_at_ = 0;
  int put_back_at_ = 0;
  std::size_t behind_seat_ = 0;
  int behind_at_ = 0;
  std::int64_t behind_by_ = 0;
};

TEST_P(RandomSharesTest, EveryCopyEndsEqual) { play(); }

// Seed 289: a task filed under the Attic after an undo deleted that project everywhere.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomSharesTest,
                         ::testing::ValuesIn(crossing_seeds({1, 2, 3, 289})), seed_name);

}  // namespace
}  // namespace brindo::testing
