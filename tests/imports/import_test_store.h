#pragma once
// A temporary store for the import tests, with short readers of what an import left behind.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.h"
#include "core/store/store.h"
#include "imports/import_writer.h"
#include "support/scoped_env.h"
#include "support/temp_store.h"

namespace brindo::testing {

using Texts = std::vector<std::string>;

// Unwraps a result, failing the test with the error's full text.
template <class T>
T ok(Result<T> r) {
  EXPECT_TRUE(r) << r.error().full();
  if (!r) return T{};
  return std::move(*r);
}

// A task record in the Microsoft To Do shape, from JSON text.
inline Json record(std::string_view json) { return parse_json(json).value(); }

class ImportStoreTest : public ::testing::Test {
 protected:
  Store& db() { return *store_; }

  // The first column of every row of `sql`, as text (NULL as "null").
  Texts texts(std::string_view sql) {
    Texts out;
    const auto values = db().conn.query_column<SqlValue>(sql).value();
    for (const SqlValue& v : values) {
      if (const auto* text = std::get_if<std::string>(&v))
        out.push_back(*text);
      else if (const auto* number = std::get_if<std::int64_t>(&v))
        out.push_back(std::to_string(*number));
      else if (const auto* real = std::get_if<double>(&v))
        out.push_back(json_compact(Json(*real)));
      else
        out.push_back("null");
    }
    return out;
  }
  std::int64_t count(std::string_view sql) {
    return db()
        .conn.query_value<std::int64_t>("SELECT COUNT(*) FROM (" + std::string(sql) + ")")
        .value();
  }
  std::int64_t txn_count() { return count("SELECT 1 FROM txns"); }

  // Imports under the source "mstodo"; the report as compact JSON.
  std::string run(std::vector<SourceList> lists, const ListRules& rules = {},
                  std::string_view source = import_source::kMsTodo) {
    auto report = import_lists(db(), std::move(lists), rules, source, "Import test");
    EXPECT_TRUE(report) << report.error().full();
    return report ? json_compact(import_report_json(*report)) : std::string();
  }

  TempStore store_;
  ScopedEnv tz_{"TZ", "UTC0"};
};

// The report's JSON text with the counts in their order and no warnings.
inline std::string counts(int lists, int open, int done, int repeating, int completions,
                          int projects, int skipped) {
  return "{\"lists\":" + std::to_string(lists) + ",\"tasks_open\":" + std::to_string(open) +
         ",\"tasks_done\":" + std::to_string(done) + ",\"repeating\":" + std::to_string(repeating) +
         ",\"completions\":" + std::to_string(completions) +
         ",\"projects\":" + std::to_string(projects) +
         ",\"skipped_existing\":" + std::to_string(skipped) + ",\"warnings\":[]}";
}

}  // namespace brindo::testing
