#include "sync/space_apply.h"

#include <charconv>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/store/remote.h"
#include "sync/outgoing_changes.h"

namespace brindo {
namespace {

// The milliseconds of a clock text: the part before the first "-", one leading "+" allowed;
// anything that does not read counts as 0.
std::int64_t clock_millis(std::string_view h) {
  std::string_view ms = h.substr(0, h.find('-'));
  if (!ms.empty() && ms.front() == '+') ms.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(ms.data(), ms.data() + ms.size(), value);
  if (ms.empty() || ec != std::errc() || end != ms.data() + ms.size()) return 0;
  return value;
}

bool travels_in_space(EntityKind kind) {
  switch (kind) {
    case EntityKind::Project:
    case EntityKind::Task:
    case EntityKind::Step:
    case EntityKind::Completion:
    case EntityKind::Attachment:
    case EntityKind::Member:
      return true;
    default:
      return false;
  }
}

bool hangs_under_task(EntityKind kind) {
  return kind == EntityKind::Step || kind == EntityKind::Completion ||
         kind == EntityKind::Attachment;
}

struct RowKeyHash {
  std::size_t operator()(const RowKey& k) const {
    return std::hash<std::string>()(k.entity) * 31 + std::hash<std::string>()(k.entity_id);
  }
};

// The sorting of one page: what to apply and which rows it concerns.
class PageGate {
 public:
  PageGate(Store& store, const ActiveShare& share, std::string_view person)
      : store_(store),
        share_(share),
        person_(person),
        limit_(store.now_ms() + kSpaceClockSlackMs) {}

  Status admit(const RemoteChange& change) {
    if (clock_millis(change.h) > limit_) return {};
    const auto kind = parse_entity(change.e);
    if (!kind) return {};
    if (change.f == kOutField) return admit_departure(*kind, change);
    if (is_private_field(*kind, change.f)) return {};

    RowKey row{change.e, change.i};
    if (!accepted_.contains(row)) {
      const RowPlace place = BRINDO_TRY(project_of_row(store_, share_, *kind, change.i));
      if (place == RowPlace::Elsewhere) return {};
      if (place == RowPlace::Unplaced) accepted_.insert(row);
    }
    if (change.f == "task_id" && hangs_under_task(*kind)) {
      const std::string task = change.v.is_string() ? change.v.get<std::string>() : std::string();
      if (!accepted_.contains(RowKey{"task", task}) &&
          BRINDO_TRY(project_of_row(store_, share_, EntityKind::Task, task)) == RowPlace::Elsewhere)
        return {};
    }
    const bool names_project = *kind == EntityKind::Task || *kind == EntityKind::Member;
    if (change.f == "project_id" && names_project) {
      if (!(change.v.is_string() && change.v.get<std::string>() == share_.project_id)) return {};
      placed_.insert(row);
    }
    // A task or member this device cannot place comes to life only when the page puts it into
    // the project: otherwise a member could make a live row outside it (a task in the Inbox).
    const bool awaits_place = names_project && change.f == "deleted" && accepted_.contains(row);
    touched_.insert(row);
    apply_.push_back(
        Pending{change, awaits_place ? std::optional<RowKey>(std::move(row)) : std::nullopt});
    return {};
  }

  // The changes to apply, in page order, once the whole page is sorted.
  std::vector<RemoteChange> apply_list() const {
    std::vector<RemoteChange> out;
    out.reserve(apply_.size());
    for (const Pending& p : apply_)
      if (!p.awaits_place || placed_.contains(*p.awaits_place)) out.push_back(p.change);
    return out;
  }
  const RowSet& touched() const { return touched_; }
  const std::vector<RowKey>& departed() const { return departed_; }

 private:
  Status admit_departure(EntityKind kind, const RemoteChange& change) {
    if (change.v.is_string() && change.v.get<std::string>() == person_) return {};
    if (!travels_in_space(kind)) return {};
    if (BRINDO_TRY(project_of_row(store_, share_, kind, change.i)) != RowPlace::InProject)
      return {};
    RemoteChange deletion = change;
    deletion.f = "deleted";
    deletion.v = 1;
    apply_.push_back(Pending{std::move(deletion), std::nullopt});
    departed_.push_back(RowKey{change.e, change.i});
    return {};
  }

  Store& store_;
  const ActiveShare& share_;
  std::string_view person_;
  std::int64_t limit_;
  // A change let through; a "deleted" change of an unplaced task or member names its row here.
  struct Pending {
    RemoteChange change;
    std::optional<RowKey> awaits_place;
  };

  std::unordered_set<RowKey, RowKeyHash> accepted_;
  std::unordered_set<RowKey, RowKeyHash> placed_;  // rows the page moves into the project
  RowSet touched_;
  std::vector<Pending> apply_;
  std::vector<RowKey> departed_;
};

}  // namespace

Result<std::uint64_t> apply_space_changes(Store& store, const ActiveShare& share,
                                          std::string_view person_id,
                                          std::span<const RemoteChange> changes) {
  PageGate gate(store, share, person_id);
  for (const RemoteChange& change : changes) BRINDO_TRY(gate.admit(change));

  const std::uint64_t applied = BRINDO_TRY(apply_remote_changes(store, gate.apply_list(), true));

  const RowSet rows = BRINDO_TRY(shared_project_rows(store, share.project_id));
  auto insert = BRINDO_TRY(store.conn.prepare_cached(
      "INSERT OR IGNORE INTO space_rows (space, entity, entity_id) VALUES (?1, ?2, ?3)"));
  for (const RowKey& row : gate.touched())
    if (rows.contains(row)) BRINDO_TRY(insert->execute({share.id, row.entity, row.entity_id}));
  auto remove = BRINDO_TRY(store.conn.prepare_cached(
      "DELETE FROM space_rows WHERE space = ?1 AND entity = ?2 AND entity_id = ?3"));
  for (const RowKey& row : gate.departed())
    BRINDO_TRY(remove->execute({share.id, row.entity, row.entity_id}));
  return applied;
}

}  // namespace brindo
