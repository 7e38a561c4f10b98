// The search through the text index against the search that reads every task, on randomized
// texts with accents, case, punctuation and quotes, and terms short and long: both must find
// the same tasks, also after texts change and rows go, and after the index is made for a
// database that had none. The search's own read gives the rows of its statement in the same
// order, also where ties and odd stored values meet its limit, and a page of it its first rows
// with the whole search's length.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/model/counts.h"
#include "core/model/view_page.h"
#include "core/model/views.h"
#include "core/store/schema.h"
#include "model_fixture.h"
#include "read_paths.h"
#include "support/result_asserts.h"

namespace brindo {
namespace {

class SearchTextTest : public testing::ModelTest {
 protected:
  std::mt19937 rng{20261214};

  std::size_t below(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  }
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }

  // A text of up to `pieces` pieces: letters of several scripts in both cases, blanks,
  // punctuation, the search's wildcards and quotes.
  std::string text(std::size_t pieces) {
    static const std::vector<std::string> kPieces = {
        "a", "b", "c", "A", "B", "C", "é", "É",    "ü",    "Ü",    "ß",    "ı",
        "İ", "ö", "Ö", "ñ", "Ñ", "x", "y", " ",    "-",    ".",    "'",    "\"",
        "%", "_", "*", "(", ")", ":", "😀", "日本", "call", "Call", "CALL", "ca"};
    std::string out;
    for (std::size_t i = 0, n = below(pieces + 1); i < n; ++i)
      out += kPieces[below(kPieces.size())];
    return out;
  }

  // A term: a piece of a stored text (cut anywhere, so sometimes inside a character), with
  // ASCII letters' case changed at random, or a new text.
  std::string term(const std::vector<std::string>& stored) {
    std::string out;
    if (chance(0.7) && !stored.empty()) {
      const std::string& from = stored[below(stored.size())];
      if (!from.empty()) {
        const std::size_t start = below(from.size());
        out = from.substr(start, 1 + below(std::min<std::size_t>(12, from.size() - start)));
      }
    } else {
      out = text(4);
    }
    for (char& c : out)
      if (chance(0.3) && std::isalpha(static_cast<unsigned char>(c)))
        c = static_cast<char>(std::islower(static_cast<unsigned char>(c)) ? std::toupper(c)
                                                                          : std::tolower(c));
    return out;
  }

  std::vector<std::string> fill() {
    std::vector<std::string> stored;
    auto keep = [&](std::string t) {
      stored.push_back(t);
      return t;
    };
    for (int i = 0; i < 6; ++i)
      put("areas", "a" + std::to_string(i),
          {{"title", keep(text(3))}, {"deleted", SqlValue(std::int64_t{i == 5})}});
    for (int i = 0; i < 15; ++i)
      put("projects", "p" + std::to_string(i),
          {{"title", keep(text(4))},
           {"area_id", "a" + std::to_string(below(7))},
           {"deleted", SqlValue(std::int64_t{i % 7 == 6})}});
    for (int i = 0; i < 8; ++i)
      put("contexts", "c" + std::to_string(i),
          {{"name", keep(text(3))}, {"deleted", SqlValue(std::int64_t{i == 7})}});
    static const char* kStatus[] = {"open", "open", "done", "dropped"};
    for (int i = 0; i < 400; ++i) {
      const std::string id = "t" + std::to_string(i);
      const std::string status = kStatus[below(4)];
      testing::Cols cols = {{"title", keep(text(8))},
                            {"notes", chance(0.4) ? keep(text(12)) : std::string()},
                            {"status", status},
                            {"sort", SqlValue(std::int64_t(below(50)))},
                            {"created_at", std::string("2030-01-01T00:00:00Z")},
                            {"deleted", SqlValue(std::int64_t{chance(0.1)})}};
      if (chance(0.3)) cols.emplace_back("waiting_for", keep(text(3)));
      if (chance(0.6)) cols.emplace_back("project_id", "p" + std::to_string(below(16)));
      if (chance(0.5)) cols.emplace_back("area_id", "a" + std::to_string(below(7)));
      if (status != "open")
        cols.emplace_back("completed_at",
                          "2030-01-0" + std::to_string(1 + below(9)) + "T10:00:00Z");
      put("tasks", id, cols);
      for (std::size_t k = 0, n = below(3); k < n; ++k)
        put("task_contexts", id + ":" + std::to_string(k),
            {{"task_id", id},
             {"context_id", "c" + std::to_string(below(9))},
             {"deleted", SqlValue(std::int64_t{chance(0.2)})}});
      for (std::size_t k = 0, n = below(3); k < n; ++k)
        put("steps", id + "-s" + std::to_string(k),
            {{"task_id", id},
             {"title", keep(text(5))},
             {"done", SqlValue(std::int64_t(below(3)))},
             {"deleted", SqlValue(std::int64_t{chance(0.2)})}});
    }
    return stored;
  }

  static std::vector<std::string> ids(const std::vector<TaskRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.id);
    std::sort(out.begin(), out.end());
    return out;
  }

  // Both ways for `terms`; gives how many went through the index.
  int expect_same(const std::vector<std::string>& terms) {
    int by_index = 0;
    for (const auto& q : terms) {
      SCOPED_TRACE("term [" + q + "]");
      auto uses = search_uses_text_index(db(), q);
      if (!uses) {
        ADD_FAILURE() << uses.error().full();
        continue;
      }
      by_index += *uses;
      auto fast = view(db(), View::search(q), "2030-01-10");
      auto plain = view(db(), View::search(q), "2030-01-10", ReadPath::Plain);
      if (!fast) {
        ADD_FAILURE() << fast.error().full();
        continue;
      }
      if (!plain) {
        ADD_FAILURE() << plain.error().full();
        continue;
      }
      // Rows tied on the search's order come in no fixed order on the plain path.
      EXPECT_EQ(ids(*fast), ids(*plain));
      EXPECT_EQ(*fast, statement_rows(q));
      auto length = view_length(db(), View::search(q), "2030-01-10");
      if (!length) {
        ADD_FAILURE() << length.error().full();
        continue;
      }
      EXPECT_EQ(*length, static_cast<std::int64_t>(plain->size()));
      // A page of it, as the assistant's list tool reads it.
      auto page = view_page(db(), View::search(q), "2030-01-10", 7);
      if (!page) {
        ADD_FAILURE() << page.error().full();
        continue;
      }
      EXPECT_EQ(page->count, *length);
      EXPECT_EQ(page->rows,
                std::vector<TaskRow>(fast->begin(),
                                     fast->begin() + std::min<std::size_t>(7, fast->size())));
    }
    return by_index;
  }

  // The search's statement (the first rows of the view as its own statement reads them), with
  // ties broken by rowid as the view breaks them.
  std::vector<TaskRow> statement_rows(const std::string& q) {
    const auto prepared = testing::must(prepare_view(db(), View::search(q), 2000));
    auto stmt = testing::must(db().conn.prepare(prepared.sql));
    return testing::must(collect_task_rows(stmt, {"2030-01-10", prepared.arg}));
  }

  std::vector<std::string> terms(const std::vector<std::string>& stored, int n) {
    std::vector<std::string> out = {"",   "ca",    "call", "CALL",  "é",   "éÉ",
                                    "\"", "\"\"x", "%%%",  "a_b_c", "日本"};
    for (int i = 0; i < n; ++i) out.push_back(term(stored));
    return out;
  }
};

TEST_F(SearchTextTest, IndexAndScanFindTheSameTasks) {
  const auto stored = fill();
  const auto list = terms(stored, 250);
  EXPECT_GT(expect_same(list), 40);

  // Texts change and rows go: the triggers keep the index with the tables.
  static const char* kColumns[] = {"title", "notes", "waiting_for"};
  for (int i = 0; i < 150; ++i) {
    const std::string column = kColumns[below(3)];
    std::string value = "NULL";
    if (column != "waiting_for" || chance(0.8)) {
      value = "'";
      for (char c : text(6)) value += c == '\'' ? std::string("''") : std::string(1, c);
      value += "'";
    }
    exec("UPDATE tasks SET " + column + " = " + value + " WHERE id = 't" +
         std::to_string(below(400)) + "'");
  }
  exec(
      "UPDATE steps SET title = title || ' call' WHERE rowid % 3 = 0;"
      "UPDATE tasks SET deleted = 1 - deleted WHERE rowid % 11 = 0;"
      "UPDATE projects SET title = 'Calling ' || title WHERE id = 'p2';"
      "DELETE FROM tasks WHERE rowid % 13 = 0; DELETE FROM steps WHERE rowid % 5 = 0;");
  EXPECT_GT(expect_same(terms(stored, 150)), 15);
  exec(
      "INSERT INTO task_text (task_text) VALUES ('integrity-check');"
      "INSERT INTO step_text (step_text) VALUES ('integrity-check');");
}

TEST_F(SearchTextTest, DatabaseWithoutTheIndexGetsItFilled) {
  const auto stored = fill();
  exec(
      "DROP TRIGGER task_text_insert; DROP TRIGGER task_text_update; DROP TRIGGER "
      "task_text_delete; DROP TRIGGER step_text_insert; DROP TRIGGER step_text_update; DROP "
      "TRIGGER step_text_delete; DROP TABLE task_text; DROP TABLE step_text;");
  exec("UPDATE tasks SET title = 'unindexed words', deleted = 0 WHERE id = 't1'");
  ASSERT_OK(migrate_schema(db().conn));
  auto found = ASSERT_VALUE(view(db(), View::search("INDEXED WOR"), "2030-01-10"));
  EXPECT_EQ(ids(found), (std::vector<std::string>{"t1"}));
  EXPECT_GT(expect_same(terms(stored, 60)), 10);
}

// More matches than the search's limit, many tied on its order, with empty and odd completion
// stamps, an odd status, deleted rows, steps, links, projects and contexts (live and deleted)
// that match, with and without tasks given to others.
TEST_F(SearchTextTest, IndexedSearchCutsAtTheLimitInTheStatementsOrder) {
  exec(
      "INSERT INTO areas (id, title, deleted) VALUES ('a1', 'Home', 0), ('a2', 'zork area', 1);"
      "INSERT INTO projects (id, title, area_id, deleted) VALUES ('p1', 'zork plans', 'a1', 0),"
      " ('p2', 'zork old', 'a1', 1), ('p3', 'other', 'a2', 0);"
      "INSERT INTO contexts (id, name, deleted) VALUES ('c1', 'at zork', 0), ('c2', 'zork gone', "
      "1);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000)"
      " INSERT INTO tasks (id, title, notes, waiting_for, status, completed_at, project_id,"
      " area_id, created_at, deleted) SELECT 't' || i,"
      " CASE i % 5 WHEN 0 THEN 'zork' WHEN 1 THEN 'Zork ' || (i % 7) WHEN 2 THEN 'plain'"
      " WHEN 3 THEN 'zork!' ELSE 'b ' || (i % 3) END,"
      " CASE WHEN i % 11 = 0 THEN 'about ZORK' ELSE '' END,"
      " CASE WHEN i % 13 = 0 THEN 'zork person' END,"
      " CASE WHEN i % 97 = 0 THEN 'Open' ELSE"
      " CASE i % 4 WHEN 0 THEN 'done' WHEN 3 THEN 'dropped' ELSE 'open' END END,"
      " CASE i % 6 WHEN 0 THEN NULL WHEN 1 THEN '2030-01-0' || (i % 3 + 1) WHEN 2 THEN 'é'"
      " WHEN 3 THEN '' ELSE '2030-01-02' END,"
      " CASE i % 9 WHEN 0 THEN 'p1' WHEN 1 THEN 'p2' WHEN 2 THEN 'p3' END,"
      " CASE WHEN i % 7 = 0 THEN 'a2' END, '2030-01-01T00:00:00Z', i % 17 = 0 FROM n;"
      "INSERT INTO steps (id, task_id, title, deleted) SELECT 's' || id, id,"
      " CASE WHEN rowid % 2 = 0 THEN 'call zork' ELSE 'ZORK' END, rowid % 3 = 0 FROM tasks"
      " WHERE rowid % 8 IN (0, 4);"
      "INSERT INTO task_contexts (id, task_id, context_id, deleted) SELECT 'l' || id, id,"
      " CASE WHEN rowid % 10 = 0 THEN 'c1' ELSE 'c2' END, rowid % 15 = 0 FROM tasks"
      " WHERE rowid % 5 = 0;");
  const std::string count_sql = "SELECT count(*) " + std::string(kTaskRowFrom) + " WHERE " +
                                std::string(view_sql::kSearchCondition);
  for (const char* assignee : {"", "bob"}) {
    SCOPED_TRACE(std::string("assignee [") + assignee + "]");
    exec(std::string("UPDATE tasks SET assignee = '") + assignee + "' WHERE rowid % 6 = 1");
    for (const std::string q : {"zork", "ZORK!", "call z", "at zo", "zork plans", "zork old"}) {
      SCOPED_TRACE("term [" + q + "]");
      ASSERT_TRUE(testing::must(search_uses_text_index(db(), q)));
      const auto rows = testing::must(view(db(), View::search(q), "2030-01-10"));
      EXPECT_EQ(rows, statement_rows(q));
      const auto matches = testing::must(
          db().conn.query_value<std::int64_t>(count_sql, {"2030-01-10", search_pattern(q)}));
      EXPECT_EQ(rows.size(), static_cast<std::size_t>(std::min<std::int64_t>(matches, 2000)));
      for (const std::int64_t limit : {0, 50, 2500}) {
        const auto page = testing::must(view_page(db(), View::search(q), "2030-01-10", limit));
        EXPECT_EQ(page.count, static_cast<std::int64_t>(rows.size()));
        const auto n = std::min(rows.size(), static_cast<std::size_t>(limit));
        EXPECT_EQ(page.rows, std::vector<TaskRow>(rows.begin(), rows.begin() + n));
      }
      if (q == "zork") {
        EXPECT_GT(matches, 2000);
      }
    }
  }
}

// More open matches by the tasks' own texts than the limit, then tasks that only their step,
// context or project matches, open ones that come first in the order and finished ones that do
// not: the later parts read open tasks only, and the rows are still the statement's.
TEST_F(SearchTextTest, OpenMatchesBeyondTheLimitLeaveTheOtherPartsTheOpenTasks) {
  exec(
      "INSERT INTO projects (id, title, deleted) VALUES ('p1', 'zork plans', 0),"
      " ('p2', 'zork old', 1);"
      "INSERT INTO contexts (id, name, deleted) VALUES ('c1', 'at zork', 0);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3200)"
      " INSERT INTO tasks (id, title, status, completed_at, project_id, created_at, deleted)"
      " SELECT 't' || i, CASE WHEN i <= 2400 THEN 'zork ' || (i % 50) ELSE 'a ' || (i % 40) END,"
      " CASE WHEN i % 4 = 0 THEN 'done' ELSE 'open' END,"
      " CASE WHEN i % 4 = 0 OR i % 37 = 0 THEN '2030-01-0' || (i % 9 + 1) END,"
      " CASE WHEN i > 2400 THEN CASE i % 3 WHEN 0 THEN 'p1' WHEN 1 THEN 'p2' END END,"
      " '2030-01-01T00:00:00Z', i % 29 = 0 FROM n;"
      "INSERT INTO steps (id, task_id, title, deleted) SELECT 's' || id, id, 'zork step',"
      " rowid % 7 = 0 FROM tasks WHERE rowid > 2400 AND rowid % 5 = 1;"
      "INSERT INTO task_contexts (id, task_id, context_id, deleted) SELECT 'l' || id, id, 'c1',"
      " rowid % 11 = 0 FROM tasks WHERE rowid > 2400 AND rowid % 5 = 2;");
  for (const std::string q : {"zork", "ZORK"}) {
    SCOPED_TRACE("term [" + q + "]");
    ASSERT_TRUE(testing::must(search_uses_text_index(db(), q)));
    const auto rows = testing::must(view(db(), View::search(q), "2030-01-10"));
    EXPECT_EQ(rows, statement_rows(q));
    const auto later_parts = std::count_if(
        rows.begin(), rows.end(), [](const TaskRow& r) { return r.title.starts_with("a "); });
    EXPECT_GT(later_parts, 100);
    const auto page = testing::must(view_page(db(), View::search(q), "2030-01-10", 30));
    EXPECT_EQ(page.count, 2000);
    EXPECT_EQ(page.rows, std::vector<TaskRow>(rows.begin(), rows.begin() + 30));
  }
}

}  // namespace
}  // namespace brindo
