#pragma once
// A store with one shared project: "p1" with task "t1" and its step "s1", another project "p2"
// with task "t2", and the share "sp" of p1.

#include <gtest/gtest.h>

#include <string>

#include "core/store/txn.h"
#include "support/temp_store.h"
#include "sync/shared_rows.h"

namespace brindo::testing {

class ShareStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write(EntityKind::Project, "p1", {{"title", "Garden"}});
    write(EntityKind::Project, "p2", {{"title", "Private"}});
    write(EntityKind::Task, "t1", {{"title", "Dig"}, {"project_id", "p1"}});
    write(EntityKind::Task, "t2", {{"title", "Mine"}, {"project_id", "p2"}});
    write(EntityKind::Step, "s1", {{"task_id", "t1"}, {"title", "Spade"}});
  }

  Store& db() { return *store_; }
  // A clock of another member's device, `n` seconds from the store's clock.
  static std::string member_clock(int n) {
    const std::string digits = std::to_string(kDefaultNowMs + std::int64_t{n} * 1000);
    return std::string(13 - digits.size(), '0') + digits + "-00000-0000000b";
  }
  void write(EntityKind kind, const std::string& id, const FieldValues& fields) {
    auto txn = begin_txn(db(), "x", TxnKind::Do).value();
    if (get_field(db(), kind, id, "created_at").value() != Json()) {
      for (const auto& [f, v] : fields) ASSERT_TRUE(set_field(txn, kind, id, f, v));
    } else {
      ASSERT_TRUE(insert_row_with_id(txn, kind, id, fields));
    }
    ASSERT_TRUE(commit_txn(std::move(txn)));
  }
  Json field(EntityKind kind, const std::string& id, const char* name) {
    return get_field(db(), kind, id, name).value();
  }
  std::int64_t count(const std::string& sql, SqlArgs args = {}) {
    return db().conn.query_value<std::int64_t>(sql, args).value();
  }

  TempStore store_;
  const ActiveShare share_{"sp", "p1"};
};

}  // namespace brindo::testing
