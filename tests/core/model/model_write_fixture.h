#pragma once
// A temporary store for the tests of the task model's write operations, with readers of what
// they left in the log.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/store/txn.h"
#include "support/change_log.h"
#include "support/temp_store.h"

namespace brindo::testing {

using Rows = std::vector<std::string>;

// Unwraps a result, failing the test with the error's full text.
template <class T>
T ok(Result<T> r) {
  EXPECT_TRUE(r) << r.error().full();
  if constexpr (!std::is_void_v<T>) {
    if (!r) return T{};
    return std::move(*r);
  }
}

class ModelWriteTest : public ::testing::Test {
 protected:
  Store& db() { return *store_; }

  // Change rows after `after_seq`, each "entity field old new", in log order.
  Rows changes(std::int64_t after_seq = 0) { return change_rows(db(), after_seq); }
  std::int64_t last_change() { return last_change_seq(db()); }
  // Labels of the transactions, oldest first.
  Rows labels() {
    return db().conn.query_column<std::string>("SELECT label FROM txns ORDER BY seq").value();
  }
  std::string last_label() {
    return db()
        .conn.query_value<std::string>("SELECT label FROM txns ORDER BY seq DESC LIMIT 1")
        .value();
  }
  std::int64_t txn_count() {
    return db().conn.query_value<std::int64_t>("SELECT COUNT(*) FROM txns").value();
  }
  Json field(EntityKind kind, const std::string& id, const char* name) {
    return get_field(db(), kind, id, name).value();
  }
  // A row written directly in a transaction of its own, for setting up a case.
  std::string make(EntityKind kind, const FieldValues& fields) {
    auto txn = begin_txn(db(), "setup", TxnKind::Do).value();
    auto id = insert_row(txn, kind, fields).value();
    EXPECT_TRUE(commit_txn(std::move(txn)));
    return id;
  }
  void make_with_id(EntityKind kind, const std::string& id, const FieldValues& fields) {
    auto txn = begin_txn(db(), "setup", TxnKind::Do).value();
    EXPECT_TRUE(insert_row_with_id(txn, kind, id, fields));
    EXPECT_TRUE(commit_txn(std::move(txn)));
  }
  void set(EntityKind kind, const std::string& id, const char* name, const Json& value) {
    auto txn = begin_txn(db(), "setup", TxnKind::Do).value();
    EXPECT_TRUE(set_field(txn, kind, id, name, value));
    EXPECT_TRUE(commit_txn(std::move(txn)));
  }

  TempStore store_;
};

}  // namespace brindo::testing
