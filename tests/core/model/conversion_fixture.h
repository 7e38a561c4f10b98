#pragma once
// The fixture of the move and conversion tests: the task model's write fixture with the local
// zone fixed to UTC and readers of the rows a conversion leaves.

#include <string>

#include "model_write_fixture.h"
#include "support/scoped_env.h"

namespace brindo::testing {

class ConversionTest : public ModelWriteTest {
 protected:
  std::string task(const FieldValues& fields) { return make(EntityKind::Task, fields); }
  std::string project(const FieldValues& fields) { return make(EntityKind::Project, fields); }
  std::string step(const std::string& task_id, const std::string& title, double sort,
                   bool done = false) {
    return make(EntityKind::Step,
                {{"task_id", task_id}, {"title", title}, {"sort", sort}, {"done", done ? 1 : 0}});
  }
  std::string attachment(const std::string& task_id, const std::string& name) {
    return make(EntityKind::Attachment,
                {{"task_id", task_id}, {"name", name}, {"path", "f1/" + name}, {"size", 3}});
  }
  void tag(const std::string& task_id, const std::string& context_id) {
    make_with_id(EntityKind::TaskContext, task_id + ":" + context_id,
                 {{"task_id", task_id}, {"context_id", context_id}});
  }

  // The live steps of a task in order, each "title sort done done_at".
  Rows steps_of(const std::string& task_id) {
    return db()
        .conn
        .query_column<std::string>(
            "SELECT title || ' ' || sort || ' ' || done || ' ' || IFNULL(done_at, '-') "
            "FROM steps WHERE task_id = ?1 AND deleted = 0 ORDER BY sort, created_at",
            {task_id})
        .value();
  }
  // The context ids of a task's live links, sorted.
  Rows contexts_of(const std::string& task_id) {
    return db()
        .conn
        .query_column<std::string>(
            "SELECT context_id FROM task_contexts WHERE task_id = ?1 AND deleted = 0 "
            "ORDER BY context_id",
            {task_id})
        .value();
  }
  // Ids of the live tasks of a project, by sort.
  Rows tasks_in(const std::string& project_id) {
    return db()
        .conn
        .query_column<std::string>(
            "SELECT id FROM tasks WHERE project_id = ?1 AND deleted = 0 ORDER BY sort",
            {project_id})
        .value();
  }
  bool is_live(EntityKind kind, const std::string& id) { return field(kind, id, "deleted") == 0; }
  // What the log holds so far: transactions and change rows.
  struct Mark {
    std::int64_t txns, changes;
  };
  Mark mark() { return {txn_count(), last_change()}; }
  void expect_unchanged(const Mark& m) {
    EXPECT_EQ(txn_count(), m.txns);
    EXPECT_EQ(last_change(), m.changes);
  }
  // Runs `call`, which must fail with `message` and write nothing.
  template <class F>
  void expect_refused(F&& call, const std::string& message) {
    const auto m = mark();
    const auto r = call();
    ASSERT_FALSE(r) << "expected: " << message;
    EXPECT_EQ(r.error().message(), message);
    expect_unchanged(m);
  }

  ScopedEnv tz_{"TZ", "UTC"};
};

}  // namespace brindo::testing
