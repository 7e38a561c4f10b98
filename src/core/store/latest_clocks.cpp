/*
 * Looks up the greatest logged clock of a row's fields, either straight from the change log or
 * from a copy held in memory for a batch. The single-field reader and the batch reader both go
 * through `read_latest_clocks`; after that, `of` hands out entries of the batch's map without
 * touching the database.
 */
#include "core/store/latest_clocks.h"

#include <utility>

#include "core/store/remote.h"

namespace brindo {

Result<FieldClocks> read_latest_clocks(Store& store, std::string_view entity, std::string_view id,
                                       std::optional<std::string_view> field) {
  FieldClocks latest;
  const auto keep = [&](const Statement& s) -> Status {
    // MAX without GROUP BY gives one row even when nothing matches, with both columns null; that
    // row must add no entry.
    if (auto clock = BRINDO_TRY(s.get<std::optional<std::string>>(1)))
      latest.emplace(BRINDO_TRY(s.get<std::string>(0)), std::move(*clock));
    return {};
  };
  if (field) {
    auto stmt = BRINDO_TRY(store.conn.prepare_cached(
        "SELECT field, MAX(hlc) FROM changes WHERE entity = ?1 AND entity_id = ?2 AND field = ?3"));
    BRINDO_TRY(query_each(*stmt, {entity, id, *field}, keep));
  } else {
    auto stmt = BRINDO_TRY(store.conn.prepare_cached(
        "SELECT field, MAX(hlc) FROM changes WHERE entity = ?1 AND entity_id = ?2 GROUP BY field"));
    BRINDO_TRY(query_each(*stmt, {entity, id}, keep));
  }
  return latest;
}

Result<std::optional<std::string>> read_latest_clock(Store& store, std::string_view entity,
                                                     std::string_view id, std::string_view field) {
  FieldClocks clocks = BRINDO_TRY(read_latest_clocks(store, entity, id, field));
  const auto found = clocks.find(std::string(field));
  if (found == clocks.end()) return std::optional<std::string>();
  return std::optional<std::string>(std::move(found->second));
}

Result<ClockBook> ClockBook::read(Store& store, std::span<const RemoteChange> records) {
  ClockBook book;
  for (const RemoteChange& record : records) {
    if (!is_known_change(record)) continue;
    std::string row = key(record.e, record.i);
    // Three changes of one task cost one read, which already brings all its logged fields.
    if (book.rows_.contains(row)) continue;
    book.rows_.emplace(std::move(row),
                       BRINDO_TRY(read_latest_clocks(store, record.e, record.i, std::nullopt)));
  }
  return book;
}

FieldClocks& ClockBook::of(std::string_view entity, std::string_view id) {
  // An unknown row gets an empty entry here, which the caller can fill through the reference.
  return rows_[key(entity, id)];
}

std::string ClockBook::key(std::string_view entity, std::string_view id) {
  std::string key(entity);
  // The zero byte keeps "ab" with "c" apart from "a" with "bc".
  key += '\0';
  key += id;
  return key;
}

}  // namespace brindo
