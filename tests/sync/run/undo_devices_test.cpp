// Undo on one device of an account whose other devices changed the same field: once every
// device has synced, each holds the value the newest change left, and an undo that had nothing
// to write back left nothing to redo.

#include <optional>
#include <string>

#include "core/model/update_task.h"
#include "core/store/undo.h"
#include "run_fixture.h"
#include "support/result_asserts.h"

namespace brindo::testing {
namespace {

class UndoDevicesTest : public SyncRunTest {
 protected:
  // A third device joins the account of `first` and `second`.
  void join(Device& third, const std::string& code) {
    third.enable(url(), code);
    third.synced();
  }
  void rename(Device& d, const char* title) {
    d.clock().advance(1000);
    ASSERT_OK(d.with([&](Store& s) { return update_task(s, kTask, {{"title", title}}); }));
  }
  // The label Undo (or Redo) answered on `d`; none when it found nothing to take back.
  std::optional<std::string> undo_on(Device& d) {
    d.clock().advance(1000);
    return answered(d.with([](Store& s) { return undo_last(s); }));
  }
  std::optional<std::string> redo_on(Device& d) {
    d.clock().advance(1000);
    return answered(d.with([](Store& s) { return redo_last(s); }));
  }
  static std::optional<std::string> answered(const Result<std::optional<std::string>>& r) {
    EXPECT_TRUE(r) << r.error().full();
    return r ? *r : std::nullopt;
  }
  void sync_all(std::initializer_list<Device*> devices) {
    for (int round = 0; round < 2; ++round)
      for (Device* d : devices) {
        d->clock().advance(1000);
        d->synced();
      }
  }
  static void expect_title(std::initializer_list<Device*> devices, const char* title) {
    int n = 0;
    for (Device* d : devices)
      EXPECT_EQ(d->field(EntityKind::Task, kTask, "title"), Json(title)) << "device " << ++n;
  }
};

// A1 renames the task, A2 renames it back, and A3, after reading both, renames it again without
// syncing. A1's Undo finds its rename overwritten by A2's: it has nothing to write back, and it
// must not claim the title under a clock newer than A3's rename, which it has not seen.
TEST_F(UndoDevicesTest, AnUndoOverwrittenElsewhereKeepsAnEditItHasNotSeen) {
  Device a1, a2, a3;
  a1.write(EntityKind::Task, kTask, {{"title", "U z"}});
  const std::string code = pair(a1, a2);
  join(a3, code);

  rename(a1, "V z");
  sync_all({&a1, &a2});
  rename(a2, "U z");
  sync_all({&a2, &a1, &a3});
  rename(a3, "Z z");
  EXPECT_EQ(undo_on(a1), "Rename \"U z\"");
  EXPECT_EQ(a1.unsynced(), 0) << "the undo wrote nothing";
  EXPECT_EQ(redo_on(a1), std::nullopt);

  sync_all({&a1, &a2, &a3});
  expect_title({&a1, &a2, &a3}, "Z z");
}

// A1 renames the task offline; A2 gives it the same title and syncs first. A2's rename is the
// newer change of the field even though A1 already held that value: A1's Undo leaves it.
TEST_F(UndoDevicesTest, AnotherDevicesRenameToTheSameTitleIsNotUndone) {
  Device a1, a2;
  a1.write(EntityKind::Task, kTask, {{"title", "U S"}});
  pair(a1, a2);

  rename(a1, "V S");
  a2.clock().advance(1000);  // the later of the two renames
  rename(a2, "V S");
  a2.clock().advance(1000);
  a2.synced();
  a1.clock().advance(1000);
  a1.synced();
  EXPECT_EQ(undo_on(a1), "Rename \"U S\"");
  expect_title({&a1}, "V S");
  EXPECT_EQ(redo_on(a1), std::nullopt);

  sync_all({&a1, &a2});
  expect_title({&a1, &a2}, "V S");
}

}  // namespace
}  // namespace brindo::testing
