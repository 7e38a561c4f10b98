#include "core/model/indexed_search.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <memory_resource>
#include <string>
#include <unordered_set>

#include "core/model/view_sql.h"
#include "core/model/views.h"
#include "core/store/sql_compare.h"

namespace brindo {

namespace {

// The live tasks the search matches with the keys of its order (rowid, status <> 'open',
// completed_at, title), one statement per part of the search condition, each testing its part
// exactly: the task's own texts (on the candidates of the text index), a live step's title (on
// those of the step index), a live context's name, its live project's title. A task's area title
// is no part, as no live area's title matches (the caller's precondition). A task that several
// parts match comes once per part. ?1 is the LIKE pattern; the indexes are asked for the term as
// one phrase (quotes doubled).
constexpr std::string_view kKeys = "SELECT t.rowid, t.status <> 'open', t.completed_at, t.title\n";
constexpr std::string_view kPhrase =
    " MATCH '\"' || replace(substr(?1, 2, length(?1) - 2), '\"', '\"\"') || '\"'\n";
constexpr std::string_view kMatchParts[] = {
    "FROM task_text CROSS JOIN tasks t ON t.rowid = task_text.rowid\n"
    "WHERE t.deleted = 0 AND (t.title LIKE ?1 OR t.notes LIKE ?1 OR t.waiting_for LIKE ?1)\n"
    "AND task_text",
    "FROM step_text CROSS JOIN steps s ON s.rowid = step_text.rowid\n"
    "CROSS JOIN tasks t ON t.id = s.task_id\n"
    "WHERE s.deleted = 0 AND s.title LIKE ?1 AND t.deleted = 0 AND step_text",
    "FROM contexts c CROSS JOIN task_contexts tc ON tc.context_id = c.id\n"
    "CROSS JOIN tasks t ON t.id = tc.task_id\n"
    "WHERE c.deleted = 0 AND c.name LIKE ?1 AND tc.deleted = 0 AND t.deleted = 0",
    "FROM projects p CROSS JOIN tasks t ON t.project_id = p.id\n"
    "WHERE p.deleted = 0 AND p.title LIKE ?1 AND t.deleted = 0",
};

// The statement of part `k`; `open_only` keeps the open tasks (status is never NULL), which the
// project's part then finds by an index of status and project without reading the others.
const std::string& match_statement(std::size_t k, bool open_only) {
  static const auto texts = [] {
    std::array<std::array<std::string, 2>, std::size(kMatchParts)> out;
    for (std::size_t part = 0; part < out.size(); ++part) {
      std::string sql = std::string(kKeys) + std::string(kMatchParts[part]);
      if (part < 2) sql += kPhrase;
      out[part] = {sql, sql + "\nAND t.status = 'open'"};
    }
    return out;
  }();
  return texts[k][open_only];
}

// The 25 columns of the tasks whose rowids the JSON array ?1 lists, then each one's index in
// the array; no order of its own.
const std::string& rows_statement() {
  static const std::string text = [] {
    std::string sql = task_row_select();
    constexpr std::string_view from = "FROM tasks t\n";
    sql.replace(sql.find(from), from.size(),
                ", j.key\nFROM json_each(?1) j CROSS JOIN tasks t ON t.rowid = j.value\n");
    return sql;
  }();
  return text;
}

// The order keys of the matches, their texts kept in one buffer rather than one allocation
// each.
class MatchKeys {
 public:
  // A stored cell: its type and number, or where its bytes are in the buffer.
  struct Cell {
    SqlType type = SqlType::Null;
    std::int64_t i = 0;
    double d = 0;
    std::size_t offset = 0, size = 0;
  };
  struct Match {
    std::int64_t rowid = 0;
    int closed = 0;  // status <> 'open': -1 for NULL, else 0 or 1
    Cell completed_at, title;
  };

  void reserve(std::size_t matches) {
    matches_.reserve(matches);
    bytes_.reserve(matches * 32);
  }
  void add(std::int64_t rowid, int closed, const SqlCell& completed_at, const SqlCell& title) {
    matches_.push_back(Match{rowid, closed, keep(completed_at), keep(title)});
  }
  std::size_t size() const { return matches_.size(); }
  const Match& operator[](std::size_t k) const { return matches_[k]; }

  // The search's order, "t.status <> 'open', t.completed_at DESC, t.title", then rowid.
  bool before(std::size_t a, std::size_t b) const {
    const Match& x = matches_[a];
    const Match& y = matches_[b];
    if (x.closed != y.closed) return x.closed < y.closed;
    if (const int c = order_of(cell(x.completed_at), cell(y.completed_at))) return c > 0;
    if (const int c = order_of(cell(x.title), cell(y.title))) return c < 0;
    return x.rowid < y.rowid;
  }

 private:
  Cell keep(const SqlCell& c) {
    Cell out{c.type, c.i, c.d, bytes_.size(), c.bytes.size()};
    bytes_.append(c.bytes);
    return out;
  }
  SqlCell cell(const Cell& c) const {
    return SqlCell{c.type, c.i, c.d, std::string_view(bytes_).substr(c.offset, c.size)};
  }
  // Two values as ORDER BY compares them: NULL before every other value.
  static int order_of(const SqlCell& a, const SqlCell& b) {
    if (a.null() || b.null()) return static_cast<int>(b.null()) - static_cast<int>(a.null());
    return sql_order(a, b);
  }

  std::vector<Match> matches_;
  std::string bytes_;
};

// How many tasks the search matches, up to `limit` (the view's), and the rowids of the first
// `rows` of them (no more than `limit`) in the search's order, each once.
struct FirstMatches {
  std::vector<std::int64_t> rowids;
  std::size_t count = 0;
};

Result<FirstMatches> first_matches(Store& store, std::string_view pattern, std::size_t limit,
                                   std::size_t rows) {
  MatchKeys keys;
  keys.reserve(limit);
  // The set's entries are taken from one growing buffer, not allocated one by one.
  std::pmr::monotonic_buffer_resource arena;
  std::pmr::unordered_set<std::int64_t> seen(&arena);
  // Matches kept per value of the first key (NULL, 0, 1): once `limit` of them come before a
  // value, a match of that value cannot be among the first `limit` and is not kept.
  std::size_t kept[3] = {0, 0, 0};
  auto visit = [&](const Statement& s) {
    const SqlCell first = read_cell(s, 1);
    const int closed = first.null() ? -1 : first.i != 0;
    std::size_t ahead = 0;
    for (int k = -1; k < closed; ++k) ahead += kept[k + 1];
    if (ahead >= limit) return;
    const std::int64_t rowid = sqlite3_column_int64(s.handle(), 0);
    if (!seen.insert(rowid).second) return;
    ++kept[closed + 1];
    keys.add(rowid, closed, read_cell(s, 2), read_cell(s, 3));
  };
  for (std::size_t k = 0; k < std::size(kMatchParts); ++k) {
    // Once `limit` open matches are kept, no task of another status can be among the first.
    const bool open_only = kept[0] + kept[1] >= limit;
    auto stmt = BRINDO_TRY(store.conn.prepare_cached(match_statement(k, open_only)));
    BRINDO_TRY(query_each(*stmt, {pattern}, visit));
  }
  // A match is passed over only once `limit` others are kept, so the count holds up to `limit`.
  const std::size_t count = std::min(limit, keys.size());
  const std::size_t n = std::min(count, rows);
  std::vector<std::size_t> order(keys.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n), order.end(),
                    [&](std::size_t a, std::size_t b) { return keys.before(a, b); });
  std::vector<std::int64_t> rowids(n);
  for (std::size_t k = 0; k < n; ++k) rowids[k] = keys[order[k]].rowid;
  return FirstMatches{std::move(rowids), count};
}

// The rows of the tasks `chosen`, in that order.
Result<std::vector<TaskRow>> read_rows(Store& store, const std::vector<std::int64_t>& chosen) {
  std::vector<TaskRow> rows(chosen.size());
  if (chosen.empty()) return rows;
  // The rows are read in rowid order, each table page once and in turn, and each is put at its
  // place in the search's order.
  std::vector<std::pair<std::int64_t, std::size_t>> by_rowid(chosen.size());
  for (std::size_t k = 0; k < chosen.size(); ++k) by_rowid[k] = {chosen[k], k};
  std::sort(by_rowid.begin(), by_rowid.end());
  std::string rowids = "[";
  for (const auto& [rowid, place] : by_rowid) {
    char digits[24];
    rowids.append(digits, std::to_chars(digits, digits + sizeof digits, rowid).ptr);
    rowids += ',';
  }
  rowids.back() = ']';
  const std::string& sql = rows_statement();
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      BRINDO_TRY(any_live_assignee(store)) ? apply_effective_list(sql) : sql));
  std::size_t filled = 0;
  BRINDO_TRY(query_each(*stmt, {rowids}, [&](const Statement& s) -> Status {
    const std::int64_t key = sqlite3_column_int64(s.handle(), 25);
    if (key < 0 || static_cast<std::size_t>(key) >= by_rowid.size())
      return fail("search row out of place");
    rows[by_rowid[static_cast<std::size_t>(key)].second] = BRINDO_TRY(read_task_row(s));
    ++filled;
    return {};
  }));
  // Every chosen rowid names a live task of the same snapshot.
  if (filled != rows.size()) return fail("search rows missing");
  return rows;
}

}  // namespace

Result<std::vector<TaskRow>> indexed_search(Store& store, std::string_view pattern) {
  return std::move(
      BRINDO_TRY(indexed_search_page(store, pattern, view_limit(ViewKind::Search))).rows);
}

Result<IndexedSearchPage> indexed_search_page(Store& store, std::string_view pattern,
                                              std::int64_t row_limit) {
  // Both steps read one snapshot when another process writes in between. A savepoint also
  // nests in a caller's transaction.
  BRINDO_TRY(store.conn.execute_batch("SAVEPOINT indexed_search"));
  auto read = [&]() -> Result<IndexedSearchPage> {
    const auto limit = static_cast<std::size_t>(view_limit(ViewKind::Search));
    const auto rows = row_limit > 0 ? std::min(limit, static_cast<std::size_t>(row_limit)) : 0;
    const auto first = BRINDO_TRY(first_matches(store, pattern, limit, rows));
    return IndexedSearchPage{static_cast<std::int64_t>(first.count),
                             BRINDO_TRY(read_rows(store, first.rowids))};
  }();
  const auto released = store.conn.execute_batch("RELEASE indexed_search");
  if (read && !released) return fail(released.error());
  return read;
}

}  // namespace brindo
