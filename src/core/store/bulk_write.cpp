#include "core/store/bulk_write.h"

#include <array>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/store/entity.h"
#include "core/store/remote.h"

namespace brindo {
namespace {

// From this many records of tasks and steps on, a batch writes with the text index paused: row
// by row, its triggers would write the index out at every statement.
constexpr std::size_t kPausedIndexRecords = 64;

}  // namespace

Result<BulkWrite> start_bulk_write(Store& store, std::span<const RemoteChange> records) {
  std::array<std::unordered_set<std::string_view>, kAllEntityKinds.size()> rows;
  std::uint64_t logged = 0, texts = 0;
  for (const RemoteChange& record : records) {
    if (!is_known_change(record)) continue;
    const EntityKind kind = *parse_entity(record.e);
    rows[static_cast<std::size_t>(kind)].insert(record.i);
    ++logged;
    if (kind == EntityKind::Task || kind == EntityKind::Step) ++texts;
  }

  BulkWrite bulk;
  const auto& tasks = rows[static_cast<std::size_t>(EntityKind::Task)];
  const auto& steps = rows[static_cast<std::size_t>(EntityKind::Step)];
  if (texts >= kPausedIndexRecords)
    bulk.text_index = BRINDO_TRY(
        pause_text_index(store.conn, {tasks.begin(), tasks.end()}, {steps.begin(), steps.end()}));

  for (const EntityKind kind : kAllEntityKinds) {
    const auto& written = rows[static_cast<std::size_t>(kind)];
    if (written.empty()) continue;
    const std::string_view table = entity_table(kind);
    if (worth_deferring_indexes(written.size(), BRINDO_TRY(table_rows_estimate(store.conn, table))))
      bulk.indexes.push_back(BRINDO_TRY(defer_indexes(store.conn, table)));
  }
  if (logged > 0 &&
      worth_deferring_indexes(logged, BRINDO_TRY(table_rows_estimate(store.conn, "changes")))) {
    // The rows' latest clocks are read through the log's index on entity, row and field.
    bulk.clocks = BRINDO_TRY(ClockBook::read(store, records));
    bulk.indexes.push_back(BRINDO_TRY(defer_indexes(store.conn, "changes")));
  }
  return bulk;
}

Status end_bulk_write(Store& store, const BulkWrite& bulk) {
  for (const DeferredIndexes& deferred : bulk.indexes)
    BRINDO_TRY(restore_indexes(store.conn, deferred));
  if (bulk.text_index) BRINDO_TRY(resume_text_index(store.conn, *bulk.text_index));
  return {};
}

}  // namespace brindo
