/*
 * Answers from the changes table alone, matching values in the JSON text they are logged as; the
 * row's present state is not read.
 */
#include "sync/row_history.h"

#include <cstdint>

#include "core/store/txn.h"

namespace brindo {

Result<bool> field_once_held(Store& store, const RowKey& row, std::string_view field,
                             const Json& value, bool or_from) {
  // The match is on compact JSON text, so the text a is looked for as "a" with its quotes. With ?5
  // at 0 the old side never matches.
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "SELECT COUNT(*) FROM changes WHERE entity = ?1 AND entity_id = ?2 AND field = ?3 AND "
      "(new = ?4 OR (?5 AND old = ?4))"));
  const auto n = BRINDO_TRY(query_row(*stmt,
                                      {row.entity, row.entity_id, std::string(field),
                                       json_compact(value), std::int64_t{or_from ? 1 : 0}},
                                      [](const Statement& s) { return s.get<std::int64_t>(0); }));
  return n > 0;
}

Result<std::string> last_text_of(Store& store, const RowKey& row, std::string_view field) {
  // A leading quote picks out JSON strings, so null and numbers are passed over like "". After
  // "a", then "", then null, the answer is still a.
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "SELECT new FROM changes WHERE entity = ?1 AND entity_id = ?2 AND field = ?3 AND "
      "new LIKE '\"%' AND new <> '\"\"' ORDER BY hlc DESC LIMIT 1"));
  const auto text =
      BRINDO_TRY(query_optional(*stmt, {row.entity, row.entity_id, std::string(field)},
                                [](const Statement& s) { return s.get<std::string>(0); }));
  if (!text) return std::string();
  const auto value = parse_json(*text);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

}  // namespace brindo
