#include "sync/space_apply.h"

#include <charconv>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/base/json_reader.h"
#include "core/store/meta_keys.h"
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
      if (placed_.insert(row).second) {
        placing_.push_back(row);
        if (*kind == EntityKind::Task) lists_.push_back(project_task_list(change));
      }
    }
    // A task of the project is never in the Inbox: putting a task there takes it out of its
    // project, which reaches a space as a departure, never as this change.
    if (*kind == EntityKind::Task && change.f == "list" && change.v == "inbox") return {};
    // A task or member this device cannot place comes to life only once the space puts it into
    // the project: otherwise a member could make a live row outside it (a task in the Inbox).
    const bool awaits_place = names_project && change.f == "deleted" && accepted_.contains(row);
    touched_.insert(row);
    apply_.push_back(
        Pending{change, awaits_place ? std::optional<RowKey>(std::move(row)) : std::nullopt});
    return {};
  }

  // Once the whole page is sorted: the changes that earlier pages held back for the rows this
  // page places join the page's own.
  Status take_held() {
    for (const RowKey& row : placing_) {
      std::string key = meta_key::space_held(share_.id, row.entity, row.entity_id);
      const auto text = BRINDO_TRY(meta_get(store_, key));
      if (!text) continue;
      if (auto change = read_held(*text)) released_.push_back(std::move(*change));
      released_keys_.push_back(std::move(key));
    }
    return {};
  }

  // The changes to apply, in page order, then those released from earlier pages, then the list
  // of every task the page puts into the project.
  std::vector<RemoteChange> apply_list() const {
    std::vector<RemoteChange> out;
    out.reserve(apply_.size() + released_.size() + lists_.size());
    for (const Pending& p : apply_)
      if (!p.awaits_place || placed_.contains(*p.awaits_place)) out.push_back(p.change);
    out.insert(out.end(), released_.begin(), released_.end());
    out.insert(out.end(), lists_.begin(), lists_.end());
    return out;
  }

  // After the apply: keeps what still waits for its place, newest clock per row, for a later
  // page, and forgets what this page released.
  Status store_held() {
    std::map<RowKey, const RemoteChange*> waiting;
    for (const Pending& p : apply_) {
      if (!p.awaits_place || placed_.contains(*p.awaits_place)) continue;
      const RemoteChange*& newest = waiting[*p.awaits_place];
      if (newest == nullptr || newest->h < p.change.h) newest = &p.change;
    }
    for (const auto& [row, change] : waiting) {
      const std::string key = meta_key::space_held(share_.id, row.entity, row.entity_id);
      if (const auto text = BRINDO_TRY(meta_get(store_, key)))
        if (const auto kept = read_held(*text); kept && kept->h >= change->h) continue;
      BRINDO_TRY(meta_set(store_, key, json_compact(remote_change_to_json(*change))));
    }
    for (const std::string& key : released_keys_) BRINDO_TRY(meta_set(store_, key, std::nullopt));
    return {};
  }

  const RowSet& touched() const { return touched_; }
  const std::vector<RowKey>& departed() const { return departed_; }

 private:
  // The list a task gets when it joins a project ("next", where an Inbox task goes), under the
  // lowest clock there is: it fills in only for a task whose list no change ever set, here or
  // in any later page, so that a task sent without its list is not taken for an Inbox task (an
  // edit of one takes it out of its project, deleting it for every member).
  static RemoteChange project_task_list(const RemoteChange& placing) {
    return RemoteChange{
        "0000000000000-00000-" + placing.d, placing.d, placing.e, placing.i, "list", "next"};
  }

  // A held change as meta keeps it; one that no longer reads is dropped.
  static std::optional<RemoteChange> read_held(const std::string& text) {
    auto node = read_json(text);
    if (!node) return std::nullopt;
    auto change = read_remote_change(*node);
    if (!change) return std::nullopt;
    return std::move(*change);
  }

  Status admit_departure(EntityKind kind, const RemoteChange& change) {
    if (change.v.is_string() && change.v.get<std::string>() == person_) return {};
    if (!travels_in_space(kind)) return {};
    // A row that came in earlier in this page, from this space, leaves with it: a member who
    // joins reads a row's arrival and its departure in one page.
    if (!accepted_.contains(RowKey{change.e, change.i}) &&
        BRINDO_TRY(project_of_row(store_, share_, kind, change.i)) != RowPlace::InProject)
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
  std::vector<RowKey> placing_;                    // the same, in page order
  RowSet touched_;
  std::vector<Pending> apply_;
  std::vector<RowKey> departed_;
  std::vector<RemoteChange> released_;  // held by earlier pages, placed by this one
  std::vector<std::string> released_keys_;
  std::vector<RemoteChange> lists_;  // the list of each task the page puts into the project
};

}  // namespace

Result<std::uint64_t> apply_space_changes(Store& store, const ActiveShare& share,
                                          std::string_view person_id,
                                          std::span<const RemoteChange> changes) {
  PageGate gate(store, share, person_id);
  for (const RemoteChange& change : changes) BRINDO_TRY(gate.admit(change));
  BRINDO_TRY(gate.take_held());

  const std::uint64_t applied = BRINDO_TRY(apply_remote_changes(store, gate.apply_list(), true));
  BRINDO_TRY(gate.store_held());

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
