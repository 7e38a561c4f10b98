#include "core/model/view_page.h"

#include <string>

#include "core/model/counts.h"
#include "core/model/view_sql.h"

namespace brindo {

namespace {

Result<ViewPage> read_page(Store& store, const View& v, std::string_view day, std::int64_t limit) {
  ViewPage page;
  page.count = BRINDO_TRY(view_length(store, v, day));
  if (limit <= 0 || page.count == 0) return page;
  const auto prepared = BRINDO_TRY(prepare_view(store, v, limit));
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(prepared.sql));
  page.rows = prepared.takes_arg ? BRINDO_TRY(collect_task_rows(*stmt, {day, prepared.arg}))
                                 : BRINDO_TRY(collect_task_rows(*stmt, {day}));
  return page;
}

}  // namespace

Result<ViewPage> view_page(Store& store, const View& v, std::string_view day, std::int64_t limit) {
  // The count and the rows are two statements: one read transaction gives both the same
  // snapshot when another process writes in between. A savepoint also nests in a caller's.
  BRINDO_TRY(store.conn.execute_batch("SAVEPOINT view_page"));
  auto read = read_page(store, v, day, limit);
  const auto released = store.conn.execute_batch("RELEASE view_page");
  if (read && !released) return fail(released.error());
  return read;
}

}  // namespace brindo
