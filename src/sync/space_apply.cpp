#include "sync/space_apply.h"

#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/base/json_reader.h"
#include "core/store/latest_clocks.h"
#include "core/store/meta_keys.h"
#include "core/store/remote.h"
#include "core/store/txn.h"
#include "sync/outgoing_changes.h"
#include "sync/place_clock.h"
#include "sync/space_departures.h"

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
        limit_(store.now_ms() + kSpaceClockSlackMs),
        places_(store) {}

  // Before the page is sorted: the tasks and members it moves into the project from another
  // one here by a newer move than the one that put them there. Only a row that stands in
  // another shared project here, and that project's own log said left it, comes over, with the
  // rest of the page's changes of it and of what hangs under it; one that has not left it yet
  // waits for that (space_departures.h). A row that stands here outside every shared project
  // (a private project, the Inbox) is moved by the account's own devices only: the space's
  // word for it is dropped.
  Status find_moves(std::span<const RemoteChange> changes) {
    std::map<RowKey, std::string> moves;
    for (const RemoteChange& c : changes) {
      const bool names_project = c.e == "task" || c.e == "member";
      if (!names_project || c.f != "project_id" || clock_millis(c.h) > limit_) continue;
      if (!(c.v.is_string() && c.v.get<std::string>() == share_.project_id)) continue;
      std::string& newest = moves[RowKey{c.e, c.i}];
      newest = std::max(newest, c.h);
    }
    for (const auto& [row, clock] : moves) {
      const EntityKind kind = BRINDO_TRY(parse_entity(row.entity));
      if (BRINDO_TRY(project_of_row(store_, share_, kind, row.entity_id)) != RowPlace::Elsewhere)
        continue;
      const FieldClocks here =
          BRINDO_TRY(read_latest_clocks(store_, row.entity, row.entity_id, "project_id"));
      const auto placed = here.find("project_id");
      if (placed != here.end() && placed->second >= clock) continue;
      const auto holder = BRINDO_TRY(share_holding(store_, row));
      if (!holder) continue;
      if (BRINDO_TRY(dead_by_departure(store_, holder->id, row)))
        moving_.insert(row);
      else
        waiting_[row];
    }
    for (const RemoteChange& c : changes) {
      if (c.f != "task_id" || !c.v.is_string()) continue;
      const RowKey task{"task", c.v.get<std::string>()};
      if (moving_.contains(task)) moving_.insert(RowKey{c.e, c.i});
      if (waiting_.contains(task)) waiting_under_.emplace(RowKey{c.e, c.i}, task);
    }
    return {};
  }

  Status admit(const RemoteChange& change) {
    if (clock_millis(change.h) > limit_) return {};
    const auto kind = parse_entity(change.e);
    if (!kind) return {};
    if (change.f == kOutField) return admit_departure(*kind, change);
    if (is_private_field(*kind, change.f)) return {};

    RowKey row{change.e, change.i};
    if (BRINDO_TRY(keep_if_waiting(*kind, row, change))) return {};
    if (!accepted_.contains(row) && !moving_.contains(row)) {
      const RowPlace place = BRINDO_TRY(project_of_row(store_, share_, *kind, change.i));
      if (place == RowPlace::Elsewhere && !BRINDO_TRY(hangs_under_moving_task(*kind, row)))
        return {};
      if (place == RowPlace::Unplaced) accepted_.insert(row);
    }
    if (change.f == "task_id" && hangs_under_task(*kind)) {
      const std::string task = change.v.is_string() ? change.v.get<std::string>() : std::string();
      const RowKey parent{"task", task};
      if (!accepted_.contains(parent) && !moving_.contains(parent) &&
          BRINDO_TRY(project_of_row(store_, share_, EntityKind::Task, task)) == RowPlace::Elsewhere)
        return {};
    }
    if (change.f == "deleted") {
      // An arrival revives what a departure took away, never what a person deleted: the row
      // then leaves the space again, as deleted.
      if (has_mark(change.h, kArrivalMark) && !accepted_.contains(row) && !moving_.contains(row) &&
          BRINDO_TRY(deleted_by_person(store_, share_.id, row))) {
        refused_.push_back(row);
        return {};
      }
      std::string& newest = arrivals_[row];
      newest = std::max(newest, change.h);
    }
    const bool names_project = *kind == EntityKind::Task || *kind == EntityKind::Member;
    if (change.f == "project_id" && names_project) {
      if (!(change.v.is_string() && change.v.get<std::string>() == share_.project_id)) return {};
      if (placed_.insert(row).second) {
        placing_.push_back(row);
        if (*kind == EntityKind::Task) lists_.push_back(project_task_list(change));
      }
    }
    note_presence(*kind, change);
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
    if (!travels_in_space(kind)) return {};
    const RowKey row{change.e, change.i};
    // A row that came in earlier in this page, from this space, leaves with it: a member who
    // joins reads a row's arrival and its departure in one page.
    if (!accepted_.contains(row)) {
      if (BRINDO_TRY(project_of_row(store_, share_, kind, change.i)) != RowPlace::InProject)
        return {};
      // A row that is live in the project here by a move newer than the departure came back
      // after it: the space hears of its return (it enters again with this device's next
      // run), and the departure changes nothing here.
      if (!BRINDO_TRY(live_rows())->contains(row)) {
        // Gone here already (its task deleted, say): its own "deleted" stays as it is, and
        // the space needs no departure of it from this device.
        note_left(row, change);
        departed_.push_back(row);
        return {};
      }
      if (BRINDO_TRY(places_.of(row)) + std::string(kArrivalMark) > change.h) {
        returning_.push_back(row);
        return {};
      }
    }
    // This user's own departures reach this user's devices through the account.
    if (change.v.is_string() && change.v.get<std::string>() == person_) return {};
    note_left(row, change);
    std::string& newest = arrivals_[row];
    newest = std::max(newest, change.h);
    RemoteChange deletion = change;
    deletion.f = "deleted";
    deletion.v = 1;
    apply_.push_back(Pending{std::move(deletion), std::nullopt});
    departed_.push_back(RowKey{change.e, change.i});
    return {};
  }

  // Another member's departure of the row, read here in page order: what the page brings of the
  // row before it no longer counts as its return, and the departure is kept (store_left).
  void note_left(const RowKey& row, const RemoteChange& change) {
    if (change.v.is_string() && change.v.get<std::string>() == person_) return;
    std::string& newest = left_[row];
    newest = std::max(newest, change.h);
    presence_.erase(row);
    undeleted_.erase(row);
  }

  // A change that puts the row into the project: its place, or its "deleted" set to 0.
  void note_presence(EntityKind kind, const RemoteChange& change) {
    const bool place = (change.f == "project_id" && !hangs_under_task(kind)) ||
                       (change.f == "task_id" && hangs_under_task(kind));
    if (!place && !(change.f == "deleted" && change.v == 0)) return;
    RowKey row{change.e, change.i};
    if (!place) undeleted_.insert(row);
    if (change.f == "task_id" && change.v.is_string())
      parents_[row] = RowKey{"task", change.v.get<std::string>()};
    Presence& seen = presence_[std::move(row)];
    if (seen.h < change.h) seen = Presence{change.h, change.d};
  }

  // A change of a row that waits to come over from another shared project, or of what hangs
  // under such a task: kept with its move instead of applied.
  Result<bool> keep_if_waiting(EntityKind kind, const RowKey& row, const RemoteChange& change) {
    if (waiting_.empty()) return false;
    RowKey owner = row;
    if (const auto under = waiting_under_.find(row); under != waiting_under_.end())
      owner = under->second;
    else if (hangs_under_task(kind) && !waiting_.contains(row)) {
      const Json task = BRINDO_TRY(read_field(store_.conn, kind, row.entity_id, "task_id"));
      if (!task.is_string()) return false;
      owner = RowKey{"task", task.get<std::string>()};
    }
    const auto found = waiting_.find(owner);
    if (found == waiting_.end()) return false;
    found->second.push_back(change);
    return true;
  }

 public:
  // Once the whole page is sorted: the rows it brings back after a departure read from this
  // space, in the log's order. A row dead here by another member's departure (or by one earlier
  // in the page) that the page puts into the project again under a newer clock than that
  // departure came back, whatever the clocks of its other fields say: a peer that writes only
  // the plain records sends a return as the row whole with its stored clocks, and a device that
  // never heard its departure was acknowledged sends only the changed place. Its "deleted" is
  // set to 0 under the return's clock with the arrival mark, and what hangs under a task that
  // came back, and left with it, comes back too. Every member reads the same log, so each
  // brings back the same rows under the same clocks.
  Status find_returns() {
    std::map<RowKey, Presence> back;
    const auto departed_before = [&](const RowKey& row, const std::string& clock) -> Result<bool> {
      if (const auto left = left_.find(row); left != left_.end()) return left->second < clock;
      if (!BRINDO_TRY(dead_by_departure(store_, share_.id, row))) return false;
      const auto left = BRINDO_TRY(departure_read(store_, share_.id, row));
      return left && *left < clock;
    };
    // A return sends the row whole, its "deleted" = 0 included (under whatever clock): a place
    // alone is no return, or any member could bring back a row its holder took out.
    for (const auto& [row, seen] : presence_)
      if (row.entity == "task" || row.entity == "member")
        if (undeleted_.contains(row) && BRINDO_TRY(departed_before(row, seen.h))) back[row] = seen;
    for (const auto& [row, own] : presence_) {
      const EntityKind kind = BRINDO_TRY(parse_entity(row.entity));
      if (!hangs_under_task(kind)) continue;
      Presence seen = own;
      bool with_task = false;
      if (const auto task = BRINDO_TRY(parent_of(kind, row)); task) {
        const auto task_back = back.find(*task);
        with_task = task_back != back.end();
        if (with_task && seen.h < task_back->second.h) seen = task_back->second;
      }
      if ((with_task || undeleted_.contains(row)) && BRINDO_TRY(departed_before(row, seen.h)))
        back[row] = seen;
    }
    std::vector<std::pair<RowKey, Presence>> under;
    for (const auto& [row, seen] : back) {
      if (row.entity != "task") continue;
      for (const RowKey& child : BRINDO_TRY(dead_children(row.entity_id)))
        if (!back.contains(child) && BRINDO_TRY(departed_before(child, seen.h)))
          under.emplace_back(child, seen);
    }
    back.insert(under.begin(), under.end());
    for (const auto& [row, seen] : back) {
      std::string clock = seen.h;
      if (!has_mark(clock, kDepartureMark) && !has_mark(clock, kArrivalMark) &&
          !has_mark(clock, kDeletionMark))
        clock += kArrivalMark;
      std::string& newest = arrivals_[row];
      newest = std::max(newest, clock);
      const bool names_project = row.entity == "task" || row.entity == "member";
      touched_.insert(row);
      apply_.push_back(Pending{
          RemoteChange{std::move(clock), seen.d, row.entity, row.entity_id, "deleted", 0},
          names_project && accepted_.contains(row) ? std::optional<RowKey>(row) : std::nullopt});
    }
    return {};
  }

  // After the apply: keeps the departures the page brought, and the moves that wait for a row
  // to leave another shared project.
  Status store_left() {
    for (const auto& [row, clock] : left_)
      BRINDO_TRY(note_departure_read(store_, share_.id, row, clock));
    for (const auto& [row, changes] : waiting_)
      if (!changes.empty()) BRINDO_TRY(keep_waiting_move(store_, share_.id, row, changes));
    return {};
  }

 private:
  // The task a step, completion or attachment hangs under: as the page sets it, else as here.
  Result<std::optional<RowKey>> parent_of(EntityKind kind, const RowKey& row) {
    if (const auto found = parents_.find(row); found != parents_.end()) return found->second;
    const Json task = BRINDO_TRY(read_field(store_.conn, kind, row.entity_id, "task_id"));
    if (!task.is_string()) return std::optional<RowKey>();
    return std::optional<RowKey>(RowKey{"task", task.get<std::string>()});
  }

  // The deleted steps, completions and attachments of a task here.
  Result<std::vector<RowKey>> dead_children(const std::string& task) {
    std::vector<RowKey> out;
    for (const auto& [entity, table] : {std::pair{"step", "steps"},
                                        {"completion", "completions"},
                                        {"attachment", "attachments"}}) {
      auto stmt = BRINDO_TRY(store_.conn.prepare_cached("SELECT id FROM " + std::string(table) +
                                                        " WHERE task_id = ?1 AND deleted = 1"));
      for (std::string& id : BRINDO_TRY(
               query_rows(*stmt, {task}, [](const Statement& s) { return s.get<std::string>(0); })))
        out.push_back(RowKey{entity, std::move(id)});
    }
    return out;
  }

  // A step, completion or attachment of a task that the page moves into the project.
  Result<bool> hangs_under_moving_task(EntityKind kind, const RowKey& row) {
    if (!hangs_under_task(kind) || moving_.empty()) return false;
    const Json task = BRINDO_TRY(read_field(store_.conn, kind, row.entity_id, "task_id"));
    return task.is_string() && moving_.contains(RowKey{"task", task.get<std::string>()});
  }

  // The project's live rows as they stood before the page, read once.
  Result<const RowSet*> live_rows() {
    if (!live_before_) live_before_ = BRINDO_TRY(shared_project_rows(store_, share_.project_id));
    return &*live_before_;
  }

 public:
  // After the apply, given the project's live rows: the rows the space should hear of again
  // from this device. A row that came back after a departure enters again; a row of the
  // project that is dead here by a change newer than the "deleted" the page brought for it, or
  // whose arrival was refused (a deletion made before this device knew the row was in the
  // project), is recorded as held by the space, so that it leaves it. Gives true when there is
  // any.
  Result<bool> answer_stale(const RowSet& rows) {
    auto insert = BRINDO_TRY(store_.conn.prepare_cached(
        "INSERT OR IGNORE INTO space_rows (space, entity, entity_id) VALUES (?1, ?2, ?3)"));
    auto remove = BRINDO_TRY(store_.conn.prepare_cached(
        "DELETE FROM space_rows WHERE space = ?1 AND entity = ?2 AND entity_id = ?3"));
    bool any = false;
    for (const RowKey& row : returning_) {
      if (!rows.contains(row)) continue;
      BRINDO_TRY(remove->execute({share_.id, row.entity, row.entity_id}));
      any = true;
    }
    for (const RowKey& row : refused_) {
      if (rows.contains(row)) continue;
      BRINDO_TRY(insert->execute({share_.id, row.entity, row.entity_id}));
      any = true;
    }
    PlaceClocks after(store_);
    for (const auto& [row, arrival] : arrivals_) {
      if (rows.contains(row)) continue;
      const EntityKind kind = BRINDO_TRY(parse_entity(row.entity));
      if (BRINDO_TRY(project_of_row(store_, share_, kind, row.entity_id)) != RowPlace::InProject)
        continue;
      if (BRINDO_TRY(after.of(row)) <= arrival) continue;
      BRINDO_TRY(insert->execute({share_.id, row.entity, row.entity_id}));
      any = true;
    }
    return any;
  }

 private:
  Store& store_;
  const ActiveShare& share_;
  std::string_view person_;
  std::int64_t limit_;
  PlaceClocks places_;
  std::optional<RowSet> live_before_;
  std::unordered_set<RowKey, RowKeyHash> moving_;  // moved in from another project here
  std::map<RowKey, std::string> arrivals_;         // newest "deleted" or departure the page brings
  std::vector<RowKey> returning_;                  // back after a departure the page brings
  std::vector<RowKey> refused_;                    // arrivals of rows a person deleted here
  // The newest clock, and its device, of a change that puts a row into the project, after the
  // row's last departure in the page.
  struct Presence {
    std::string h;
    std::string d;
  };
  std::map<RowKey, Presence> presence_;
  std::set<RowKey> undeleted_;        // rows the page sets "deleted" = 0 after their last departure
  std::map<RowKey, RowKey> parents_;  // the task each step, completion... is put under
  std::map<RowKey, std::string> left_;  // newest departure another member sent, per row
  // Moves into the project of rows that have not left their shared project here yet, with the
  // changes of them and of what hangs under them; and the page's rows under those tasks.
  std::map<RowKey, std::vector<RemoteChange>> waiting_;
  std::map<RowKey, RowKey> waiting_under_;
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

// The moves that waited for this space and may go on now: their rows left the shared project
// they stood in here (or stand in none but this one). Those of rows that now stand outside every
// shared project are dropped; `done` gets the rows of both.
Result<std::vector<RemoteChange>> released_moves(Store& store, const ActiveShare& share,
                                                 std::vector<RowKey>& done) {
  std::vector<RemoteChange> out;
  for (WaitingMove& move : BRINDO_TRY(waiting_moves(store, share.id))) {
    const EntityKind kind = BRINDO_TRY(parse_entity(move.row.entity));
    const RowPlace place = BRINDO_TRY(project_of_row(store, share, kind, move.row.entity_id));
    const auto holder = BRINDO_TRY(share_holding(store, move.row));
    if (place == RowPlace::Elsewhere && holder &&
        !BRINDO_TRY(dead_by_departure(store, holder->id, move.row)))
      continue;
    done.push_back(move.row);
    if (place == RowPlace::Elsewhere && !holder) continue;
    std::move(move.changes.begin(), move.changes.end(), std::back_inserter(out));
  }
  return out;
}

}  // namespace

Result<std::uint64_t> apply_space_changes(Store& store, const ActiveShare& share,
                                          std::string_view person_id,
                                          std::span<const RemoteChange> page, bool* answer) {
  // Moves kept from earlier pages come first, as the log brought them first.
  std::vector<RowKey> released;
  std::vector<RemoteChange> changes = BRINDO_TRY(released_moves(store, share, released));
  changes.insert(changes.end(), page.begin(), page.end());

  PageGate gate(store, share, person_id);
  BRINDO_TRY(gate.find_moves(changes));
  for (const RemoteChange& change : changes) BRINDO_TRY(gate.admit(change));
  BRINDO_TRY(gate.find_returns());
  BRINDO_TRY(gate.take_held());

  const std::uint64_t applied = BRINDO_TRY(apply_remote_changes(store, gate.apply_list(), true));
  BRINDO_TRY(gate.store_held());
  for (const RowKey& row : released) BRINDO_TRY(drop_waiting_move(store, share.id, row));
  BRINDO_TRY(gate.store_left());

  const RowSet rows = BRINDO_TRY(shared_project_rows(store, share.project_id));
  auto insert = BRINDO_TRY(store.conn.prepare_cached(
      "INSERT OR IGNORE INTO space_rows (space, entity, entity_id) VALUES (?1, ?2, ?3)"));
  for (const RowKey& row : gate.touched())
    if (rows.contains(row)) BRINDO_TRY(insert->execute({share.id, row.entity, row.entity_id}));
  auto remove = BRINDO_TRY(store.conn.prepare_cached(
      "DELETE FROM space_rows WHERE space = ?1 AND entity = ?2 AND entity_id = ?3"));
  for (const RowKey& row : gate.departed())
    BRINDO_TRY(remove->execute({share.id, row.entity, row.entity_id}));
  const bool stale = BRINDO_TRY(gate.answer_stale(rows));
  if (answer != nullptr) *answer = *answer || stale;
  return applied;
}

Result<std::uint64_t> release_waiting_moves(Store& store, const ActiveShare& share,
                                            std::string_view person_id, bool* answer) {
  if (BRINDO_TRY(waiting_moves(store, share.id)).empty()) return 0;
  return apply_space_changes(store, share, person_id, {}, answer);
}

}  // namespace brindo
