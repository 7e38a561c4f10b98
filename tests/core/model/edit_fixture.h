#pragma once
// The write-test store with TZ fixed to UTC (edits read the local date) and helpers for
// the state an edit must leave alone when it fails.

#include <ctime>
#include <string>
#include <utility>

#include "model_write_fixture.h"
#include "support/scoped_env.h"

namespace brindo::testing {

class EditTest : public ModelWriteTest {
 protected:
  EditTest() : tz_("TZ", std::string("UTC")) { tzset(); }
  ~EditTest() override { tzset(); }

  // Number of transactions and the last change row: both stay put when nothing is written.
  std::pair<std::int64_t, std::int64_t> written() { return {txn_count(), last_change()}; }

  std::string task(const FieldValues& fields) { return make(EntityKind::Task, fields); }
  std::string project(const FieldValues& fields) { return make(EntityKind::Project, fields); }
  Json task_field(const std::string& id, const char* name) {
    return field(EntityKind::Task, id, name);
  }

  ScopedEnv tz_;
};

}  // namespace brindo::testing
