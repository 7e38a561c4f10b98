#pragma once
// Writes fields of one row in one transaction, creating the row when it is not there yet.

#include <gtest/gtest.h>

#include <string>

#include "core/store/txn.h"
#include "support/result_asserts.h"

namespace brindo::testing {

inline void write_row(Store& store, EntityKind kind, const std::string& id,
                      const FieldValues& fields, TxnKind txn_kind = TxnKind::Do) {
  auto txn = ASSERT_VALUE(begin_txn(store, "Edit", txn_kind));
  const bool exists =
      store.conn
          .query_optional_value<std::int64_t>(
              "SELECT 1 FROM " + std::string(entity_table(kind)) + " WHERE id = ?1", {id})
          .value()
          .has_value();
  if (exists) {
    for (const auto& [field, value] : fields) ASSERT_OK(set_field(txn, kind, id, field, value));
  } else {
    ASSERT_OK(insert_row_with_id(txn, kind, id, fields));
  }
  ASSERT_OK(commit_txn(std::move(txn)));
}

}  // namespace brindo::testing
