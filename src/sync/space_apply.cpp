#include "sync/space_apply.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/store/clock_marks.h"
#include "core/store/hlc.h"
#include "core/store/latest_clocks.h"
#include "core/store/place_register.h"
#include "core/store/remote.h"
#include "core/store/txn.h"
#include "sync/file_marks.h"
#include "sync/page_plan.h"
#include "sync/space_memory.h"
#include "sync/task_place_merge.h"

namespace brindo {
namespace {

// Rolls the page's transaction back unless it was committed.
class PageTxn {
 public:
  explicit PageTxn(Store& store) : store_(store) {}
  PageTxn(const PageTxn&) = delete;
  PageTxn& operator=(const PageTxn&) = delete;
  ~PageTxn() {
    if (!committed_ && store_.conn.in_transaction()) (void)store_.conn.execute_batch("ROLLBACK");
  }
  [[nodiscard]] Status begin() {
    BRINDO_TRY(store_.conn.execute_batch("BEGIN IMMEDIATE"));
    return merge_stored_clock(store_);
  }
  [[nodiscard]] Status commit() {
    BRINDO_TRY(store_.conn.execute_batch("COMMIT"));
    committed_ = true;
    return {};
  }

 private:
  Store& store_;
  bool committed_ = false;
};

Result<ShareProjects> read_share_projects(Store& store) {
  auto stmt = BRINDO_TRY(
      store.conn.prepare_cached("SELECT project_id, deleted = 0 AND state = 'on' FROM shares"));
  ShareProjects out;
  BRINDO_TRY(query_rows(*stmt, {}, [&](const Statement& s) -> Result<int> {
    std::string project = BRINDO_TRY(s.get<std::string>(0));
    if (BRINDO_TRY(s.get<std::int64_t>(1)) != 0)
      out.active.insert(std::move(project));
    else
      out.ended.insert(std::move(project));
    return 0;
  }));
  for (const std::string& project : out.active) out.ended.erase(project);
  return out;
}

// The facts of the rows a page names, as the store holds them before the page.
class StoreFacts final : public PlaceFacts {
 public:
  explicit StoreFacts(Store& store) : store_(store) {}

  Result<RowState> row(EntityKind kind, const std::string& id) override {
    RowState state;
    const std::string column = has_place_register(kind) ? std::string(place_field(kind)) : "id";
    auto stmt =
        BRINDO_TRY(store_.conn.prepare_cached("SELECT " + column + ", deleted FROM " +
                                              std::string(entity_table(kind)) + " WHERE id = ?1"));
    struct Found {
      std::optional<std::string> place;
      std::int64_t deleted = 1;
    };
    const auto found =
        BRINDO_TRY(query_optional(*stmt, {id}, [](const Statement& s) -> Result<Found> {
          return Found{BRINDO_TRY(s.get<std::optional<std::string>>(0)),
                       BRINDO_TRY(s.get<std::int64_t>(1))};
        }));
    if (!found) return state;
    state.exists = true;
    state.place = found->place.value_or("");
    state.hidden = found->deleted != 0;
    if (has_place_register(kind))
      state.reg = BRINDO_TRY(read_place_register(store_.conn, kind, id));
    if (!is_task_child(kind) && has_place_register(kind) && !state.place.empty() &&
        BRINDO_TRY(project_live(state.place)))
      state.project_restored =
          BRINDO_TRY(read_latest_clock(store_, "project", state.place, "deleted")).value_or("");
    return state;
  }

  Result<std::set<std::string>> stood_in(const RowKey& row) override {
    auto stmt = BRINDO_TRY(store_.conn.prepare_cached(
        "SELECT old FROM changes WHERE entity = ?1 AND entity_id = ?2 AND field = 'project_id' "
        "UNION SELECT new FROM changes WHERE entity = ?1 AND entity_id = ?2 AND "
        "field = 'project_id'"));
    const auto texts =
        BRINDO_TRY(query_rows(*stmt, {row.entity, row.entity_id},
                              [](const Statement& s) { return s.get<std::string>(0); }));
    std::set<std::string> out;
    for (const std::string& text : texts)
      if (auto value = parse_json(text); value && value->is_string())
        out.insert(value->get<std::string>());
    return out;
  }

  Result<FieldClocks> clocks(const RowKey& row) override {
    return read_latest_clocks(store_, row.entity, row.entity_id, std::nullopt);
  }

 private:
  // Whether the project stands live here: its newest "deleted" change is then no deletion.
  Result<bool> project_live(const std::string& project) {
    auto stmt =
        BRINDO_TRY(store_.conn.prepare_cached("SELECT deleted FROM projects WHERE id = ?1"));
    const auto deleted = BRINDO_TRY(query_optional(
        *stmt, {project}, [](const Statement& s) { return s.get<std::int64_t>(0); }));
    return deleted == std::optional<std::int64_t>(0);
  }

  Store& store_;
};

// The clocks, before the page, of the rows it makes arrive or come back or sends whole, and of
// the live steps, completions and attachments here of such a task that the page does not bring
// whole: what the page lacks, its sender lacks too, and a member that held the task in another
// share when such a child was sent dropped it (an edit of the child in the page does not say
// that every member holds it).
struct Arriving {
  std::map<RowKey, FieldClocks> clocks;
  RowSet whole;
};

Result<Arriving> read_arriving(Store& store, const PagePlan& plan) {
  Arriving out;
  out.whole = plan.whole;
  for (const RowKey& row : plan.arriving)
    out.clocks.emplace(
        row, BRINDO_TRY(read_latest_clocks(store, row.entity, row.entity_id, std::nullopt)));
  for (const RowKey& row : plan.arriving) {
    if (row.entity != "task") continue;
    for (RowKey& child : BRINDO_TRY(task_children(store, row.entity_id, false))) {
      if (out.clocks.contains(child)) continue;
      FieldClocks clocks =
          BRINDO_TRY(read_latest_clocks(store, child.entity, child.entity_id, std::nullopt));
      out.whole.insert(child);
      out.clocks.emplace(std::move(child), std::move(clocks));
    }
  }
  return out;
}

Result<std::uint64_t> apply_page(Store& store, const ActiveShare& share, std::string_view person_id,
                                 std::span<const RemoteChange> changes, bool* answer) {
  const PageContext context{share.project_id, person_id, store.now_ms() + kSpaceClockSlackMs};
  const SortedPage page = sort_space_page(changes, context);
  PageTxn txn(store);
  BRINDO_TRY(txn.begin());

  // The moves that waited are judged again with the page; those still held are kept anew.
  for (const WaitingMove& move : BRINDO_TRY(waiting_moves(store, share.id)))
    BRINDO_TRY(drop_waiting_move(store, share.id, move.row));

  const ShareProjects shares = BRINDO_TRY(read_share_projects(store));
  StoreFacts facts(store);
  const PagePlan plan = BRINDO_TRY(plan_page(page, changes, share, shares, facts));
  bool moved = false;

  for (const RowKey& row : plan.never_placed)
    BRINDO_TRY(update_place_register(store, BRINDO_TRY(parse_entity(row.entity)), row.entity_id,
                                     PlaceUpdate{{}, std::string(kNeverPlaced), {}}));
  const Arriving arriving = BRINDO_TRY(read_arriving(store, plan));
  const std::uint64_t applied = BRINDO_TRY(apply_remote_changes_in_txn(store, plan.apply, true));
  // Arrivals and departures move the registers alone.
  for (const RegisterWord& word : plan.words) {
    for (const auto& clock : {word.update.placed, word.update.left})
      if (clock) merge_clock(store.clock, parse_clock(*clock));
    moved = BRINDO_TRY(update_place_register(store, word.kind, word.row.entity_id, word.update,
                                             share.id)) ||
            moved;
  }
  // A row in a private place here, that a member puts into the project by a newer word: this
  // device puts it where it stands again now, under a clock past that word, and the space hears
  // of its departure.
  for (const RegisterWord& word : plan.refused) {
    merge_clock(store.clock, parse_clock(*word.update.placed));
    BRINDO_TRY(update_place_register(store, word.kind, word.row.entity_id,
                                     PlaceUpdate{tick_clock_now(store), {}, {}}));
  }
  for (const auto& [row, kept] : plan.held)
    BRINDO_TRY(keep_waiting_move(store, share.id, row, kept));

  // What the space holds of each row now, and what it should hear again from this device.
  const RowSet rows = BRINDO_TRY(shared_project_rows(store, share.project_id));
  for (const PagePlan::View& view : plan.views) {
    const bool in_project = rows.contains(view.row);
    if (view.change == ViewChange::In && records_in(view.before, in_project)) {
      BRINDO_TRY(record_space_row(store, share.id, view.row));
      moved = moved || !in_project;
    } else if (view.change == ViewChange::Out) {
      BRINDO_TRY(forget_space_row(store, share.id, view.row));
      BRINDO_TRY(rearm_file_upload(store, share.id, view.row));
      moved = moved || in_project;
    }
  }
  for (const RowKey& row : send_again(arriving.clocks, plan.apply, arriving.whole)) {
    if (!rows.contains(row)) continue;
    BRINDO_TRY(send_whole_again(store, share.id, row));
    moved = true;
  }
  if (!plan.relay.empty())
    for (const ActiveShare& other : BRINDO_TRY(active_shares(store)))
      for (const auto& [row, project] : plan.relay)
        if (other.project_id == project) {
          BRINDO_TRY(send_whole_again(store, other.id, row));
          moved = true;
        }
  moved = moved || !plan.refused.empty();
  BRINDO_TRY(txn.commit());
  // A task this member had taken to the Inbox, that the page puts back into the project by a
  // move the member did not know of, keeps its list "inbox": settled by the newer field, in a
  // transaction of its own once the page's is done.
  moved = BRINDO_TRY(settle_merged_task_places(store, plan.apply)) || moved;
  if (answer != nullptr) *answer = *answer || moved;
  return applied;
}

}  // namespace

Result<std::uint64_t> apply_space_changes(Store& store, const ActiveShare& share,
                                          std::string_view person_id,
                                          std::span<const RemoteChange> page, bool* answer) {
  // Moves kept from earlier pages come first, as the log brought them first.
  std::vector<RemoteChange> changes;
  for (WaitingMove& move : BRINDO_TRY(waiting_moves(store, share.id)))
    std::move(move.changes.begin(), move.changes.end(), std::back_inserter(changes));
  changes.insert(changes.end(), page.begin(), page.end());
  return apply_page(store, share, person_id, changes, answer);
}

Result<std::uint64_t> release_waiting_moves(Store& store, const ActiveShare& share,
                                            std::string_view person_id, bool* answer) {
  if (BRINDO_TRY(waiting_moves(store, share.id)).empty()) return 0;
  return apply_space_changes(store, share, person_id, {}, answer);
}

}  // namespace brindo
