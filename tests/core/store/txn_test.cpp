#include "core/store/txn.h"

#include <gtest/gtest.h>

#include "support/temp_store.h"

namespace brindo {
namespace {

using testing::TempStore;

// Every change row of the database as "entity id field old new", in log order.
std::vector<std::string> change_rows(Store& store) {
  auto rows = store.conn.query_rows(
      "SELECT entity, field, old, new FROM changes ORDER BY seq", {}, [](const Statement& s) {
        return s.get<std::string>(0).value() + " " + s.get<std::string>(1).value() + " " +
               s.get<std::string>(2).value() + " " + s.get<std::string>(3).value();
      });
  EXPECT_TRUE(rows) << rows.error().full();
  return rows ? *rows : std::vector<std::string>{};
}

std::int64_t count(Store& store, const std::string& table) {
  return store.conn.query_value<std::int64_t>("SELECT COUNT(*) FROM " + table).value();
}

TEST(TxnTest, InsertRowLogsCreatedAtFieldsAndDeletedLast) {
  TempStore store;
  auto txn = begin_txn(*store, "Capture \"x\"", "do");
  ASSERT_TRUE(txn) << txn.error().full();
  auto id = insert_row(*txn, EntityKind::Task, {{"title", "Buy milk"}, {"list", "inbox"}});
  ASSERT_TRUE(id) << id.error().full();
  auto committed = commit_txn(std::move(*txn));
  ASSERT_TRUE(committed) << committed.error().full();

  EXPECT_EQ(change_rows(*store),
            (std::vector<std::string>{"task created_at \"\" \"2026-03-05T07:08:09Z\"",
                                      "task title \"\" \"Buy milk\"", "task deleted 1 0"}));
  EXPECT_EQ(count(*store, "txns"), 1);
  EXPECT_EQ(get_field(*store, EntityKind::Task, *id, "title").value(), Json("Buy milk"));
}

}  // namespace
}  // namespace brindo
