/*
 * Splits outgoing changes into JSON array texts bounded by count and bytes, and words a report
 * line for each change that fits in none. Cutting needs no store; cut_and_report cuts first and
 * takes the lock only when something was too large, because those lines look up titles. Indexes in
 * the result point into the caller's span, so they mean nothing against a changed list.
 */
#include "sync/change_batches.h"

#include <cstdio>
#include <optional>

#include "core/store/entity.h"
#include "core/store/remote_change_text.h"

namespace brindo {
namespace {

std::string mib(std::size_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

// `table` is joined into the SQL because a table name cannot be a bound parameter, so it must come
// from code and never from a change's text. A failed query and a missing row both give nothing,
// and the caller falls back to kind and id.
std::optional<std::string> title_of(Store& store, std::string_view table, std::string_view id) {
  auto title = store.conn.query_optional_value<std::string>(
      "SELECT title FROM " + std::string(table) + " WHERE id = ?1", {id});
  if (!title || !*title) return std::nullopt;
  return **title;
}

// "the task \"Plan\"", "a step of the task \"Plan\"", "the project \"Home\"", or kind and id.
std::string owner_of(Store& store, const RemoteChange& change) {
  const auto kind = parse_entity(change.e);
  std::string quoted_id = change.e + " " + change.i;
  if (!kind) return quoted_id;
  switch (*kind) {
    case EntityKind::Task:
    case EntityKind::Project:
    case EntityKind::Area:
    case EntityKind::Context:
      if (auto title = title_of(store, entity_table(*kind), change.i))
        return "the " + change.e + " \"" + *title + "\"";
      return quoted_id;
    case EntityKind::Step:
    case EntityKind::Attachment:
    case EntityKind::Completion: {
      // These rows are named through their task, so it takes two lookups: the row's task_id, then
      // that task's title.
      auto task = store.conn.query_optional_value<std::string>(
          "SELECT task_id FROM " + std::string(entity_table(*kind)) + " WHERE id = ?1", {change.i});
      if (task && *task)
        if (auto title = title_of(store, "tasks", **task))
          return "a " + change.e + " of the task \"" + *title + "\"";
      return quoted_id;
    }
    default:
      return quoted_id;
  }
}

}  // namespace

ChangeBatches cut_change_batches(std::span<const RemoteChange> changes, std::size_t max_changes,
                                 std::size_t max_bytes) {
  ChangeBatches out;
  std::string current;
  std::size_t count = 0, last = 0;
  // Does nothing while no change is held, so the last call after the loop adds no "[]" for an
  // empty list or one whose changes were all too large.
  const auto close = [&] {
    if (count == 0) return;
    current += ']';
    out.texts.push_back(std::move(current));
    out.last.push_back(last);
    current.clear();
    count = 0;
  };
  std::string text;
  for (std::size_t at = 0; at < changes.size(); ++at) {
    text.clear();
    append_remote_change_json(text, changes[at]);
    // "[" and "]" around a batch of one.
    if (text.size() + 2 > max_bytes) {
      // The open batch stays open across a skipped change: if only change 1 of 0, 1, 2 is too
      // large, one text holds 0 and 2 and its `last` is 2.
      out.too_large.push_back(TooLargeChange{at, text.size()});
      continue;
    }
    // `current` still lacks its "]", so the two ones stand for the comma and that bracket. With
    // max_bytes 10, a `current` of 4 bytes takes a text of 4 (4+1+4+1 = 10), but a text of 5
    // starts a new batch.
    if (count == max_changes || (count > 0 && current.size() + 1 + text.size() + 1 > max_bytes))
      close();
    current += count == 0 ? '[' : ',';
    current += text;
    ++count;
    last = at;
  }
  close();
  return out;
}

std::string too_large_change_line(Store& store, const RemoteChange& change, std::size_t bytes) {
  return "Not synced: " + mib(bytes) + " in the " + change.f + " of " + owner_of(store, change) +
         ", more than one change may carry (" + std::to_string(kBatchBytes >> 20) + " MiB).";
}

Result<ChangeBatches> cut_and_report(SharedStore& shared, std::span<const RemoteChange> changes,
                                     SyncReport& report) {
  ChangeBatches batches = cut_change_batches(changes);
  if (batches.too_large.empty()) return batches;
  auto store = BRINDO_TRY(lock_store(shared));
  for (const TooLargeChange& big : batches.too_large)
    note_skipped(report, too_large_change_line(*store, changes[big.index], big.bytes));
  return batches;
}

}  // namespace brindo
