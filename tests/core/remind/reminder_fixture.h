#pragma once
// A temporary store in a fixed time zone (Europe/Berlin: UTC+1 in winter, UTC+2 in summer;
// clocks go forward on 2025-03-30 at 02:00 and back on 2025-10-26 at 03:00), with helpers that
// write tasks and read them back.

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "core/store/txn.h"
#include "core/time/date_time.h"
#include "core/time/local_zone.h"
#include "support/scoped_env.h"
#include "support/temp_store.h"

namespace brindo::testing {

class ReminderTest : public ::testing::Test {
 protected:
  void SetUp() override { tzset(); }
  void TearDown() override { tzset(); }

  Store& db() { return *store_; }

  // A committed live task with `fields`.
  std::string task(const FieldValues& fields) {
    auto txn = begin_txn(db(), "Capture", TxnKind::Do).value();
    auto id = insert_row(txn, EntityKind::Task, fields);
    EXPECT_TRUE(id) << id.error().full();
    EXPECT_TRUE(commit_txn(std::move(txn)));
    return id.value_or("");
  }
  // Sets fields of an existing row in one transaction of `kind`.
  void set(const std::string& id, const FieldValues& fields, TxnKind kind = TxnKind::Do) {
    auto txn = begin_txn(db(), "Edit", kind).value();
    for (const auto& [field, value] : fields)
      EXPECT_TRUE(set_field(txn, EntityKind::Task, id, field, value)) << field;
    EXPECT_TRUE(commit_txn(std::move(txn)));
  }
  Json field(const std::string& id, const std::string& name) {
    return get_field(db(), EntityKind::Task, id, name).value();
  }
  std::int64_t txn_count() {
    return db().conn.query_value<std::int64_t>("SELECT COUNT(*) FROM txns").value();
  }
  // "label kind" of the newest transaction.
  std::string last_txn() {
    return db()
        .conn
        .query_value<std::string>("SELECT label || ' ' || kind FROM txns ORDER BY seq DESC LIMIT 1")
        .value();
  }

  // The instant of a local Berlin time.
  static UtcInstant local(std::int32_t y, std::uint32_t mo, std::uint32_t d, std::uint32_t h,
                          std::uint32_t mi, std::uint32_t s = 0) {
    return UtcInstant{local_to_utc_ms(LocalDateTime{CivilDate{y, mo, d}, h, mi, s}).value()};
  }

  ScopedEnv tz_{"TZ", "Europe/Berlin"};
  TempStore store_;
};

}  // namespace brindo::testing
