// Random edits on three devices and on two assistant servers beside the first device's window
// end, after enough sync runs, with every device holding the same value in every field: the
// value of the field's change with the text-highest clock anywhere.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/store/undo.h"
#include "run_fixture.h"
#include "support/result_asserts.h"

namespace brindo::testing {
namespace {

constexpr std::array<const char*, 4> kTasks = {
    "c0ffee00-0000-4000-8000-000000000001", "c0ffee00-0000-4000-8000-000000000002",
    "c0ffee00-0000-4000-8000-000000000003", "c0ffee00-0000-4000-8000-000000000004"};
constexpr std::array<const char*, 3> kFields = {"title", "notes", "waiting_for"};
constexpr std::int64_t kHoursAhead = 3 * 3600 * 1000;

class ConvergeTest : public SyncRunTest {
 protected:
  // An assistant server: a store of its own on `device`'s file, under "device_id_claude".
  static Store assistant_beside(Device& device) {
    const auto path = (device.files().parent_path() / "brindo.db").string();
    auto store = open_store(path, device.clock());
    EXPECT_TRUE(store) << store.error().full();
    EXPECT_TRUE(meta_init(*store, "device_id_claude"));
    return std::move(*store);
  }

  static void edit(Store& store, const std::string& id, const char* field,
                   const std::string& value) {
    auto txn = ASSERT_VALUE(begin_txn(store, "Edit", TxnKind::Do));
    ASSERT_OK(set_field(txn, EntityKind::Task, id, field, value));
    ASSERT_OK(commit_txn(std::move(txn)));
  }

  // The newest change of one field in one store: clock text and new value.
  static std::pair<std::string, std::string> newest(Store& store, const std::string& id,
                                                    const char* field) {
    return store.conn
        .query_optional(
            "SELECT hlc, new FROM changes WHERE entity = 'task' AND entity_id = ?1 AND "
            "field = ?2 ORDER BY hlc DESC LIMIT 1",
            {id, field},
            [](const Statement& s) -> Result<std::pair<std::string, std::string>> {
              return std::pair(BRINDO_TRY(s.get<std::string>(0)),
                               BRINDO_TRY(s.get<std::string>(1)));
            })
        .value()
        .value_or(std::pair<std::string, std::string>{});
  }
};

TEST_F(ConvergeTest, RandomEditsWithAClockHoursAheadAndTwoAssistantsConverge) {
  Device window, laptop;
  Device ahead(kRunNowMs + kHoursAhead);
  for (const char* id : kTasks) window.write(EntityKind::Task, id, {{"title", "start"}});
  const std::string code = pair(window, laptop);
  ahead.enable(url(), code);
  ahead.synced();
  // The device ahead has counted long within its millisecond: its counter is near the top.
  ahead.with([](Store& s) {
    s.clock = Hlc{s.now_ms(), 99990};
    ASSERT_OK(meta_set(s, "hlc", clock_meta_text(s.clock)));
  });

  Store first = assistant_beside(window);
  Store second = assistant_beside(window);
  ASSERT_EQ(first.device_id, second.device_id);

  std::mt19937 random(15);
  const auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  const std::array<Device*, 3> devices = {&window, &laptop, &ahead};
  for (int round = 0; round < 120; ++round) {
    const std::string id = kTasks[pick(kTasks.size())];
    const char* field = kFields[pick(kFields.size())];
    const std::string value = "r" + std::to_string(round);
    // The wall clocks behind the device ahead move a little; its own stands still.
    window.clock().advance(static_cast<std::int64_t>(pick(3)));
    laptop.clock().advance(static_cast<std::int64_t>(pick(3)));
    switch (pick(8)) {
      case 0:
        edit(first, id, field, value);
        break;
      case 1:
        edit(second, id, field, value);
        break;
      case 2:
        ASSERT_OK(undo_last(pick(2) ? first : second));
        break;
      case 3:
        window.with([](Store& s) { ASSERT_OK(undo_last(s)); });
        break;
      default:
        devices[pick(devices.size())]->write(EntityKind::Task, id, {{field, value}});
    }
    if (pick(3) == 0) devices[pick(devices.size())]->synced();
  }
  for (int pass = 0; pass < 2; ++pass)
    for (Device* d : devices) d->synced();

  for (const char* id : kTasks) {
    for (const char* field : kFields) {
      std::pair<std::string, std::string> highest;
      for (Device* d : devices) {
        const auto seen = d->with([&](Store& s) { return newest(s, id, field); });
        if (seen.first > highest.first) highest = seen;
      }
      const Json expected = parse_json(highest.second).value();
      for (Device* d : devices)
        EXPECT_EQ(d->field(EntityKind::Task, id, field), expected)
            << field << " of " << id << " (clock " << highest.first << ")";
    }
  }
  // No stamp took a sixth counter digit, and the two assistants never repeated one.
  window.with([](Store& s) {
    EXPECT_EQ(
        s.conn.query_value<std::int64_t>("SELECT COUNT(*) FROM changes WHERE length(hlc) <> 28")
            .value(),
        0);
    EXPECT_EQ(s.conn.query_value<std::int64_t>("SELECT COUNT(*) - COUNT(DISTINCT hlc) FROM changes")
                  .value(),
              0);
  });
}

}  // namespace
}  // namespace brindo::testing
