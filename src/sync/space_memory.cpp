/*
 * Remembers rows in `meta` under keys of prefix, space, kind and id, so that one range scan over a
 * space's prefix finds all it keeps there. A waiting move carries its changes as the key's value,
 * growing with each call until it is dropped; a sent note is the bare key, set before a push and
 * removed once that is acknowledged. Nothing is cached between calls: each one reads or writes the
 * store directly, and the first error ends it.
 */
#include "sync/space_memory.h"

#include "core/base/json.h"
#include "core/store/meta_keys.h"
#include "core/store/txn.h"

namespace brindo {
namespace {

std::string row_key(std::string_view prefix, std::string_view space, const RowKey& row) {
  return std::string(prefix)
      .append(space)
      .append(":")
      .append(row.entity)
      .append(":")
      .append(row.entity_id);
}

// The keys under `prefix`, each with its value, in key order.
Result<std::vector<std::pair<std::string, std::string>>> keys_under(Store& store,
                                                                    const std::string& prefix) {
  // The range ends at the prefix with its last byte raised by one: "space_move:s1:" scans up to
  // "space_move:s1;", which takes in every key that starts with the prefix. The prefix must not be
  // empty.
  std::string to = prefix;
  to.back() = static_cast<char>(to.back() + 1);
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "SELECT key, value FROM meta WHERE key >= ?1 AND key < ?2 ORDER BY key"));
  return query_rows(
      *stmt, {prefix, to}, [](const Statement& s) -> Result<std::pair<std::string, std::string>> {
        return std::pair{BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<std::string>(1))};
      });
}

// The row a key under `prefix` names ("{kind}:{id}" after it), if it reads.
std::optional<RowKey> row_after(std::string_view key, std::string_view prefix) {
  // Splits at the first colon only, so a kind may hold none but an id may: "task:a:b" gives kind
  // "task" and id "a:b".
  const std::string_view rest = key.substr(prefix.size());
  const auto colon = rest.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return RowKey{std::string(rest.substr(0, colon)), std::string(rest.substr(colon + 1))};
}

// The closing colon keeps spaces apart: without it a scan for "s1" would also find the keys of
// "s10".
std::string space_prefix(std::string_view prefix, std::string_view space) {
  return std::string(prefix).append(space).append(":");
}

}  // namespace

Status keep_waiting_move(Store& store, std::string_view space, const RowKey& row,
                         const std::vector<RemoteChange>& changes) {
  const std::string key = row_key(kSpaceMovePrefix, space, row);
  Json list = Json::array();
  // Later changes go after those kept, in the order of the calls. A kept text that is no JSON
  // array is replaced by the new changes alone.
  if (const auto text = BRINDO_TRY(meta_get(store, key)))
    if (auto kept = parse_json(*text); kept && kept->is_array()) list = std::move(*kept);
  for (const RemoteChange& change : changes) list.push_back(remote_change_to_json(change));
  return meta_set(store, key, json_compact(list));
}

Result<std::vector<WaitingMove>> waiting_moves(Store& store, std::string_view space) {
  const std::string from = space_prefix(kSpaceMovePrefix, space);
  std::vector<WaitingMove> moves;
  // The keys are read in full first, so a caller may drop moves while it walks the result.
  for (const auto& [key, text] : BRINDO_TRY(keys_under(store, from))) {
    auto row = row_after(key, from);
    if (!row) continue;
    WaitingMove move{std::move(*row), {}};
    // A kept move that no longer reads is passed over, and forgotten with the next release.
    if (auto changes = read_remote_changes(text)) move.changes = std::move(*changes);
    moves.push_back(std::move(move));
  }
  return moves;
}

Status drop_waiting_move(Store& store, std::string_view space, const RowKey& row) {
  return meta_set(store, row_key(kSpaceMovePrefix, space, row), std::nullopt);
}

Status send_whole_again(Store& store, std::string_view space, const RowKey& row) {
  BRINDO_TRY(forget_space_row(store, space, row));
  return note_rows_sent(store, space, std::span<const RowKey>(&row, 1));
}

Status note_rows_sent(Store& store, std::string_view space, std::span<const RowKey> rows) {
  // Only the key's presence counts, so noting a row twice changes nothing.
  for (const RowKey& row : rows)
    BRINDO_TRY(meta_set(store, row_key(kSpaceSentPrefix, space, row), std::string("1")));
  return {};
}

Result<RowSet> rows_maybe_sent(Store& store, std::string_view space) {
  const std::string from = space_prefix(kSpaceSentPrefix, space);
  RowSet rows;
  for (const auto& [key, unused] : BRINDO_TRY(keys_under(store, from)))
    if (auto row = row_after(key, from)) rows.insert(std::move(*row));
  return rows;
}

Status forget_rows_sent(Store& store, std::string_view space, std::span<const RowKey> rows) {
  for (const RowKey& row : rows)
    BRINDO_TRY(meta_set(store, row_key(kSpaceSentPrefix, space, row), std::nullopt));
  return {};
}

Status forget_earlier_keys(Store& store) {
  auto forget =
      BRINDO_TRY(store.conn.prepare_cached("DELETE FROM meta WHERE key >= ?1 AND key < ?2"));
  for (const std::string_view prefix :
       {std::string_view("space_left:"), meta_key::kSpaceHeldPrefix, meta_key::kSpaceOutPrefix}) {
    // The scan starts at the bare prefix, with no space named, and so clears every space at once;
    // a second run finds nothing to delete.
    std::string end(prefix);
    end.back() = static_cast<char>(end.back() + 1);
    BRINDO_TRY(forget->execute({std::string(prefix), end}));
  }
  return {};
}

}  // namespace brindo
