#pragma once
// A store with a fixed clock and short ways to write what users and other devices do: local
// actions are transactions of kind do, other devices' changes go in as remote batches.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/store/remote.h"
#include "core/store/txn.h"
#include "support/result_asserts.h"
#include "support/temp_store.h"

namespace brindo::testing {

inline constexpr std::string_view kOtherDevice = "0ther0de";

class HistoryFixture : public ::testing::Test {
 protected:
  Store& db() { return *store_; }

  // One committed transaction of `kind`; gives its id.
  std::string act(std::string_view label, const std::function<void(Txn&)>& write,
                  TxnKind kind = TxnKind::Do) {
    auto txn = begin_txn(db(), label, kind);
    EXPECT_TRUE(txn) << txn.error().full();
    write(*txn);
    auto id = commit_txn(std::move(*txn));
    EXPECT_TRUE(id) << id.error().full();
    return id.value_or("");
  }
  // A live task created in an action of its own.
  std::string make_task(const std::string& title, std::string_view label = "Add") {
    std::string id;
    act(label, [&](Txn& txn) {
      id = ASSERT_VALUE(insert_row(txn, EntityKind::Task, {{"title", title}}));
    });
    return id;
  }
  // An action setting fields of one task; gives the transaction id.
  std::string set(const std::string& id, const FieldValues& fields, std::string_view label = "Edit",
                  TxnKind kind = TxnKind::Do) {
    return act(
        label,
        [&](Txn& txn) {
          for (const auto& [field, value] : fields) {
            ASSERT_OK(set_field(txn, EntityKind::Task, id, field, value));
          }
        },
        kind);
  }

  // A change from another device, stamped `ahead_ms` after the fixed "now".
  RemoteChange from_other(const std::string& id, const std::string& field, const Json& value,
                          std::int64_t ahead_ms = 1000, std::string entity = "task") {
    const Hlc clock{store_.clock().now_ms() + ahead_ms, 0};
    return RemoteChange{clock_text(clock, kOtherDevice),
                        std::string(kOtherDevice),
                        std::move(entity),
                        id,
                        field,
                        value};
  }
  std::uint64_t apply(const std::vector<RemoteChange>& records, bool from_space = false) {
    auto n = apply_remote_changes(db(), records, from_space);
    EXPECT_TRUE(n) << n.error().full();
    return n.value_or(0);
  }

  Json task_field(const std::string& id, const char* field) {
    return get_field(db(), EntityKind::Task, id, field).value();
  }
  std::vector<std::string> column(const std::string& sql, SqlArgs args = {}) {
    return db().conn.query_column<std::string>(sql, args).value();
  }
  std::int64_t count(const std::string& sql, SqlArgs args = {}) {
    return db().conn.query_value<std::int64_t>(sql, args).value();
  }

  TempStore store_;
};

}  // namespace brindo::testing
