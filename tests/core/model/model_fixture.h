#pragma once
// A temporary store with rows written straight into the tables (the readers under test do not
// care how rows got there), TZ fixed to UTC, and helpers that name rows by title.

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "core/model/task_row.h"
#include "core/store/sqlite.h"
#include "support/result_asserts.h"
#include "support/scoped_env.h"
#include "support/temp_store.h"

namespace brindo::testing {

using Cols = std::vector<std::pair<std::string, SqlValue>>;

// Column values for Cols: a text and an integer.
inline SqlValue s(const char* text) { return std::string(text); }
inline SqlValue n(std::int64_t v) { return v; }

class ModelTest : public ::testing::Test {
 protected:
  ModelTest() : tz_("TZ", std::string("UTC")) { tzset(); }
  ~ModelTest() override { tzset(); }

  Store& db() { return *store_; }

  // Inserts a live row (deleted = 0 unless `cols` says otherwise) with the given id and columns.
  void put(const std::string& table, const std::string& id, Cols cols) {
    bool has_deleted = false;
    for (auto& [name, _] : cols) has_deleted |= name == "deleted";
    if (!has_deleted) cols.emplace_back("deleted", std::int64_t{0});
    std::string names = "id", marks = "?1";
    std::vector<SqlArg> args{SqlArg(id)};
    for (std::size_t i = 0; i < cols.size(); ++i) {
      names += ", " + cols[i].first;
      marks += ", ?" + std::to_string(i + 2);
      args.emplace_back(cols[i].second);
    }
    ASSERT_OK(db().conn.execute("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")",
                                args));
  }
  // A task whose id is its title; `created_at` defaults to a fixed text.
  void task(const std::string& title, Cols cols) {
    bool has_created = false;
    for (auto& [name, _] : cols) has_created |= name == "created_at";
    if (!has_created) cols.emplace_back("created_at", std::string("2030-01-01T00:00:00Z"));
    cols.emplace_back("title", title);
    put("tasks", title, std::move(cols));
  }
  void exec(const std::string& sql) { ASSERT_OK(db().conn.execute_batch(sql)); }

  static std::vector<std::string> titles(const std::vector<TaskRow>& rows) {
    std::vector<std::string> out;
    for (auto& r : rows) out.push_back(r.title);
    return out;
  }

  ScopedEnv tz_;
  TempStore store_;
};

// The value of a read, or an empty one after a non-fatal failure naming the error, for tests
// that go on to compare what several reads give.
template <class T>
T must(Result<T> r) {
  EXPECT_TRUE(r) << r.error().full();
  return r ? std::move(*r) : T{};
}

}  // namespace brindo::testing
