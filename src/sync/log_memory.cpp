#include "sync/log_memory.h"

#include <algorithm>
#include <limits>

#include "core/store/meta_keys.h"
#include "sync/log_position.h"

namespace brindo {

LogKeys account_log_keys() {
  return LogKeys{std::string(meta_key::kSyncLogIds), std::string(meta_key::kSyncPushed),
                 std::string(meta_key::kFileUpPrefix), std::string(meta_key::kSyncAfter)};
}

LogKeys space_log_keys(std::string_view space) {
  return LogKeys{meta_key::space_log_ids(space), meta_key::space_pushed(space),
                 meta_key::file_up_in_space(space, ""), meta_key::space_after(space)};
}

std::string KnownLog::header() const {
  std::string out;
  for (const std::string& id : ids) {
    if (!out.empty()) out += ',';
    out += id;
  }
  return out;
}

Result<KnownLog> read_known_log(Store& store, const LogKeys& keys) {
  KnownLog known;
  const std::string text = BRINDO_TRY(meta_get(store, keys.ids)).value_or("");
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    if (comma > start) known.ids.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  known.pushed = BRINDO_TRY(read_log_position(store, keys.pushed));
  return known;
}

LogCheck check_log(const KnownLog& known, const LogIdentity& told, std::int64_t position) {
  LogCheck check;
  if (told.id.empty() || (!known.ids.empty() && known.ids.front() == told.id)) return check;
  KnownLog kept{{told.id}, 0};
  for (const std::string& id : known.ids)
    if (id != told.id && kept.ids.size() < kKnownLogIds) kept.ids.push_back(id);
  check.ids = kept.header();
  check.reached = std::max(position, known.pushed);
  // A first id, or a server that finds the newest one it was told of among its own: nothing
  // the device read or pushed can be missing.
  check.since = known.ids.empty() ? std::numeric_limits<std::int64_t>::max()
                                  : told.since.value_or(std::numeric_limits<std::int64_t>::max());
  check.finding = check.reached > check.since ? LogFinding::Behind : LogFinding::Adopted;
  return check;
}

Status keep_log_identity(Store& store, const LogKeys& keys, const LogCheck& check) {
  if (check.finding == LogFinding::Same) return {};
  return meta_set(store, keys.ids, check.ids);
}

Status note_pushed(Store& store, const LogKeys& keys, const PushReceipt& receipt) {
  if (receipt.log.empty()) return {};
  const KnownLog known = BRINDO_TRY(read_known_log(store, keys));
  if (known.ids.empty() || known.ids.front() != receipt.log || receipt.seq <= known.pushed)
    return {};
  return meta_set(store, keys.pushed, std::to_string(receipt.seq));
}

Status read_log_again(Store& store, const LogKeys& keys, const LogCheck& check) {
  BRINDO_TRY(keep_log_identity(store, keys, check));
  BRINDO_TRY(meta_set(store, keys.after, std::to_string(check.since)));
  BRINDO_TRY(meta_set(store, keys.pushed, std::nullopt));
  // The account's marks are "file_up:{id}" and a space's "file_up:{space}:{id}": an account
  // mark has no ":" after its prefix.
  auto forget = BRINDO_TRY(store.conn.prepare_cached(
      "DELETE FROM meta WHERE substr(key, 1, length(?1)) = ?1 AND "
      "(?2 OR instr(substr(key, length(?1) + 1), ':') = 0) AND CAST(value AS INTEGER) > ?3"));
  BRINDO_TRY(forget->execute(
      {keys.uploads, keys.uploads != meta_key::kFileUpPrefix ? 1 : 0, check.since}));
  return {};
}

std::string behind_line(std::string_view what, const LogCheck& check) {
  return "The sync server has lost part of " + std::string(what) + ": it holds it up to " +
         std::to_string(check.since) + ", and this device had come to " +
         std::to_string(check.reached) +
         " (was the server put back from an older copy?). Reading it again from " +
         std::to_string(check.since) + " and sending what this device holds again.";
}

}  // namespace brindo
