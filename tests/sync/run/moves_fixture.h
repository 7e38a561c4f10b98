#pragma once
// Alice (a1, a2) shares "Garden" with Bob (b1) and Carol (c1); Bob shares "Shed" with Carol and
// keeps a project of his own. One wall clock for every device, moved on a second per change.

#include "core/store/place_register.h"
#include "share_fixture.h"

namespace brindo::testing {

inline const std::string kShed = "aaaaaaaa-0000-4000-8000-000000000003";
inline const std::string kBobsOwn = "aaaaaaaa-0000-4000-8000-000000000004";
inline const std::string kShedTask = "bbbbbbbb-0000-4000-8000-000000000005";
inline const std::string kShedStep = "cccccccc-0000-4000-8000-000000000005";

class MovesTest : public ShareTest {
 protected:
  void SetUp() override {
    ShareTest::SetUp();
    c1.enable(url());
    c1.synced();
    b1.write(EntityKind::Project, kShed, {{"title", "Shed"}});
    b1.write(EntityKind::Project, kBobsOwn, {{"title", "Bob's own"}});
    b1.write(EntityKind::Task, kShedTask, {{"title", "Oil hinges"}, {"project_id", kShed}});
    b1.write(EntityKind::Step, kShedStep, {{"task_id", kShedTask}, {"title", "Buy oil"}});
    join(b1, share());
    join(c1, share(), "Carol");
    auto link = create_share(b1.shared(), kShed, "Bob", options(b1), share_keys);
    ASSERT_TRUE(link) << link.error().full();
    join(c1, *link, "Carol");
    settle();
  }

  // Every device that still syncs takes part twice, so that what one sends the others read.
  void settle(const std::vector<Device*>& devices = {}) {
    const std::vector<Device*> all =
        devices.empty() ? std::vector<Device*>{&a1, &a2, &b1, &c1} : devices;
    for (int round = 0; round < 2; ++round)
      for (Device* d : all) {
        tick(*d);
        spaced(*d);
      }
  }
  // Every device syncs, round after round, until a round in which nobody sent or received a
  // change or a file.
  void settle_until_quiet() {
    for (int round = 0; round < 12; ++round) {
      std::uint64_t moved = 0;
      for (Device* d : {&a1, &a2, &b1, &c1}) {
        tick(*d);
        const SyncReport report = spaced(*d);
        moved += report.sent + report.received + report.files;
      }
      if (moved == 0) return;
    }
    ADD_FAILURE() << "the devices still sent changes after 12 rounds";
  }
  // One wall clock for every device: `d` reads it `ms` after the last reading.
  void tick(Device& d, std::int64_t ms = 1000) {
    now_ += ms;
    d.clock().set(now_);
  }
  // A change on `d` a second after anything before.
  void later(Device& d, EntityKind kind, const std::string& id, const FieldValues& fields) {
    tick(d);
    d.write(kind, id, fields);
  }

  // The task is live in `project` on `live` and dead or elsewhere on `gone`.
  void expect_task(const std::string& task, const std::string& project,
                   const std::vector<Device*>& live, const std::vector<Device*>& gone,
                   const std::string& what) {
    for (Device* d : live) {
      EXPECT_EQ(d->field(EntityKind::Task, task, "deleted"), 0) << what;
      EXPECT_EQ(d->field(EntityKind::Task, task, "project_id"), project) << what;
    }
    for (Device* d : gone) {
      const bool shown = d->field(EntityKind::Task, task, "deleted") == 0 &&
                         d->field(EntityKind::Task, task, "project_id") == project;
      EXPECT_FALSE(shown) << what;
    }
  }
  // The person's "deleted" of a row: 1 only when a person deleted it (the column of a row that
  // left for a place the device cannot see shows 1 too).
  Json deleted_by_person(Device& d, EntityKind kind, const std::string& id) {
    return d.with([&](Store& s) -> Json {
      if (const auto kept = kept_deleted(s.conn, kind, id).value()) return *kept;
      return get_field(s, kind, id, "deleted").value();
    });
  }
  void expect_field(const std::vector<Device*>& devices, EntityKind kind, const std::string& id,
                    const char* field, const Json& value, const std::string& what) {
    for (Device* d : devices) EXPECT_EQ(d->field(kind, id, field), value) << what;
  }

  Device c1;
  std::int64_t now_ = kRunNowMs + 600'000;
};

}  // namespace brindo::testing
