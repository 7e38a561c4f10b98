#include "core/model/view_page.h"

#include <string>

#include "core/model/counts.h"
#include "core/model/indexed_search.h"
#include "core/model/view_sql.h"

namespace brindo {

namespace {

// The column after the 25 of a task row in a page statement that counts in its pass.
constexpr int kLengthColumn = 25;

Result<ViewPage> read_page(Store& store, const View& v, std::string_view day, std::int64_t limit) {
  if (v.kind == ViewKind::Search && BRINDO_TRY(search_uses_text_index(store, v.arg))) {
    auto found = BRINDO_TRY(indexed_search_page(store, search_pattern(v.arg), limit));
    return ViewPage{found.count, std::move(found.rows)};
  }
  ViewPage page;
  const bool counted_in_pass = limit > 0 && view_page_counts_in_pass(v.kind);
  if (!counted_in_pass) {
    page.count = BRINDO_TRY(view_length(store, v, day));
    if (limit <= 0 || page.count == 0) return page;
  }
  const auto prepared = BRINDO_TRY(prepare_view(store, v, limit));
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(prepared.sql));
  auto read = [&page, counted_in_pass](const Statement& s) -> Result<TaskRow> {
    if (counted_in_pass) page.count = BRINDO_TRY(s.get<std::int64_t>(kLengthColumn));
    return read_task_row(s);
  };
  page.rows = prepared.takes_arg ? BRINDO_TRY(query_rows(*stmt, {day, prepared.arg}, read))
                                 : BRINDO_TRY(query_rows(*stmt, {day}, read));
  // As view_length counts: a view with a LIMIT of its own is as long as that at most.
  if (const auto own = view_limit(v.kind); own > 0 && page.count > own) page.count = own;
  return page;
}

}  // namespace

Result<ViewPage> view_page(Store& store, const View& v, std::string_view day, std::int64_t limit) {
  // The count, the rows and the settings their statements depend on (the rewrite's, the
  // reminder switches) see one snapshot when another process writes in between. A savepoint
  // also nests in a caller's.
  BRINDO_TRY(store.conn.execute_batch("SAVEPOINT view_page"));
  auto read = read_page(store, v, day, limit);
  const auto released = store.conn.execute_batch("RELEASE view_page");
  if (read && !released) return fail(released.error());
  return read;
}

}  // namespace brindo
