#include "core/store/unsynced.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

#include "core/store/remote.h"
#include "core/store/txn.h"

namespace brindo {
namespace {

std::string_view column_text(const Statement& s, int col) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.handle(), col));
  return {text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s.handle(), col))};
}

// The fields that already have their newest change in a list, as an open-addressed table of
// positions in that list: nothing is allocated per field, and a field found is compared with
// the list's change in full.
class FieldsSeen {
 public:
  static std::size_t hash_of(std::string_view entity, std::string_view id, std::string_view field) {
    std::size_t hash = std::hash<std::string_view>{}(entity);
    for (const std::string_view part : {id, field})
      hash ^=
          std::hash<std::string_view>{}(part) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    return hash;
  }

  bool contains(const std::vector<UnsyncedChange>& list, std::size_t hash, std::string_view entity,
                std::string_view id, std::string_view field) const {
    if (slots_.empty()) return false;
    for (std::size_t k = hash & (slots_.size() - 1);; k = (k + 1) & (slots_.size() - 1)) {
      const std::size_t slot = slots_[k];
      if (slot == 0) return false;
      const RemoteChange& change = list[slot - 1].change;
      if (hashes_[slot - 1] == hash && change.f == field && change.i == id && change.e == entity)
        return true;
    }
  }

  // Records the field of the list's next change, at position hashes_.size().
  void add(std::size_t hash) {
    hashes_.push_back(hash);
    if (hashes_.size() * 2 <= slots_.size()) return place(hashes_.size() - 1);
    slots_.assign(std::max<std::size_t>(64, slots_.size() * 2), 0);
    for (std::size_t at = 0; at < hashes_.size(); ++at) place(at);
  }

 private:
  void place(std::size_t at) {
    std::size_t k = hashes_[at] & (slots_.size() - 1);
    while (slots_[k] != 0) k = (k + 1) & (slots_.size() - 1);
    slots_[k] = at + 1;
  }

  std::vector<std::size_t> slots_;   // a position in the list plus one; 0 for a free slot
  std::vector<std::size_t> hashes_;  // per position in the list
};

}  // namespace

Result<std::optional<std::int64_t>> max_unsynced_seq(Store& store) {
  auto stmt =
      BRINDO_TRY(store.conn.prepare_cached("SELECT MAX(seq) FROM changes WHERE synced = 0"));
  return query_row(*stmt, {},
                   [](const Statement& s) { return s.get<std::optional<std::int64_t>>(0); });
}

Result<bool> any_unsynced(Store& store) {
  auto stmt = BRINDO_TRY(
      store.conn.prepare_cached("SELECT EXISTS (SELECT 1 FROM changes WHERE synced = 0)"));
  return query_row(*stmt, {}, [](const Statement& s) -> Result<bool> {
    return BRINDO_TRY(s.get<std::int64_t>(0)) != 0;
  });
}

Result<std::vector<UnsyncedChange>> newest_unsynced(Store& store, std::int64_t max_seq) {
  // One pass from the newest unsent change back: the first change met of a field is its newest,
  // and only those are read in full.
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "SELECT c.hlc, c.device, c.entity, c.entity_id, c.field, c.new, COALESCE(t.kind, '') "
      "FROM changes c LEFT JOIN txns t ON t.id = c.txn "
      "WHERE c.synced = 0 AND c.seq <= ?1 ORDER BY c.seq DESC"));
  // Room for every unsent change up to the bound, the most the list can hold.
  auto count = BRINDO_TRY(
      store.conn.prepare_cached("SELECT COUNT(*) FROM changes WHERE synced = 0 AND seq <= ?1"));
  const auto unsent = BRINDO_TRY(
      query_row(*count, {max_seq}, [](const Statement& s) { return s.get<std::int64_t>(0); }));
  std::vector<UnsyncedChange> out;
  out.reserve(static_cast<std::size_t>(unsent));
  FieldsSeen seen;
  BRINDO_TRY(query_each(*stmt, {max_seq}, [&](const Statement& s) -> Status {
    const std::string_view entity = column_text(s, 2), id = column_text(s, 3),
                           field = column_text(s, 4);
    const std::size_t hash = FieldsSeen::hash_of(entity, id, field);
    if (seen.contains(out, hash, entity, id, field)) return {};
    out.push_back(
        UnsyncedChange{BRINDO_TRY(read_change_row(s)),
                       parse_txn_kind(BRINDO_TRY(s.get<std::string>(6))) == TxnKind::Space});
    seen.add(hash);
    return {};
  }));
  std::reverse(out.begin(), out.end());
  return out;
}

Result<std::int64_t> send_own_changes_again(Store& store, std::string_view entity,
                                            std::string_view id, std::string_view after) {
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "UPDATE changes SET synced = 0 WHERE synced = 1 AND entity = ?1 AND entity_id = ?2 AND "
      "hlc > ?3 AND txn IN (SELECT id FROM txns WHERE kind NOT IN ('remote', 'space'))"));
  return stmt->execute({entity, id, after});
}

Result<UnsyncedChanges> unsynced_changes(Store& store) {
  const auto max_seq = BRINDO_TRY(max_unsynced_seq(store));
  if (!max_seq) return UnsyncedChanges{};

  UnsyncedChanges out;
  out.max_seq = *max_seq;
  for (UnsyncedChange& c : BRINDO_TRY(newest_unsynced(store, *max_seq)))
    out.changes.push_back(std::move(c.change));
  return out;
}

}  // namespace brindo
