#include "sync/page_plan.h"

#include <unordered_map>

#include "core/store/clock_marks.h"

namespace brindo {
namespace {

bool newer_word(std::string_view a, std::string_view b) { return compare_place_words(a, b) > 0; }

// Where a task stands once the page's own words of it count.
struct TaskAfter {
  Standing standing = Standing::Missing;
  std::string placed;
  bool held = false;
  bool gone = false;    // away or deleted here, or leaving or deleted in the page
  std::string project;  // its project here
};

// The list a task gets when the page puts it into the project ("next", where an Inbox task
// goes), under the lowest clock there is: it fills in only for a task whose list no change ever
// set, here or in the page.
RemoteChange project_task_list(const RemoteChange& placing) {
  return RemoteChange{
      "0000000000000-00000-" + placing.d, placing.d, placing.e, placing.i, "list", "next"};
}

bool counts(Verdict verdict, Word word) {
  switch (word) {
    case Word::Field:
    case Word::Placement:
    case Word::Arrival:
    case Word::Restore:
      return verdict == Verdict::Apply;
    case Word::Departure:
      return verdict == Verdict::Apply || verdict == Verdict::Departure;
  }
  return false;
}

class Planner {
 public:
  Planner(const SortedPage& page, const ActiveShare& share, const ShareProjects& shares,
          PlaceFacts& facts)
      : page_(page), share_(share), shares_(shares), facts_(facts) {
    plan_.rules.resize(page.rows.size());
    plan_.before.resize(page.rows.size());
    placed_here_.resize(page.rows.size());
    deletes_.resize(page.rows.size());
    for (const SortedChange& sorted : page.changes)
      if (sorted.change.f == "deleted" && sorted.change.v == 1) deletes_[sorted.row] = true;
  }

  Status judge() {
    // Tasks, members and the project first: a child goes by where its task stands after them.
    for (const bool children : {false, true})
      for (std::size_t i = 0; i < page_.rows.size(); ++i)
        if (is_task_child(page_.rows[i].kind) == children) BRINDO_TRY(judge_one(i));
    return {};
  }

  PagePlan take(std::span<const RemoteChange> originals) {
    for (std::size_t i = 0; i < page_.rows.size(); ++i) {
      const PageRow& row = page_.rows[i];
      const Verdict v = verdict(i);
      // A row the page makes here stands nowhere until a placement comes (which may be in the
      // page): a member never makes a live row outside the project, a task in the Inbox.
      if (plan_.before[i] == Standing::Missing && v == Verdict::Apply && row.words.fields &&
          has_place_register(row.kind))
        plan_.never_placed.push_back(row.key);
      if (v == Verdict::Apply && (row.words.whole || (plan_.before[i] != Standing::Here &&
                                                      plan_.before[i] != Standing::Missing))) {
        plan_.arriving.push_back(row.key);
        if (row.words.whole) plan_.whole.insert(row.key);
      }
      if (plan_.rules[i] == Rule::ChildCameAlong && row.words.fields)
        plan_.relay.emplace(row.key, task_projects_.at(i));
      if (v == Verdict::Refuse)
        plan_.refused.push_back(RegisterWord{row.key, row.kind, {row.words.placement, {}, {}}});
      const ViewChange view = view_after_page(v, row.words, placed_here_[i]);
      if (view != ViewChange::None) plan_.views.push_back({row.key, view, plan_.before[i]});
    }
    std::vector<RemoteChange> lists;
    std::set<std::size_t> kept;  // one change of the page may stand for several words
    for (const SortedChange& sorted : page_.changes) {
      const Verdict v = verdict(sorted.row);
      const PageRow& row = page_.rows[sorted.row];
      if (v == Verdict::Hold) {
        if (kept.insert(sorted.at).second)
          plan_.held[owner(sorted.row)].push_back(originals[sorted.at]);
        continue;
      }
      if (!counts(v, sorted.word)) continue;
      switch (sorted.word) {
        case Word::Arrival:
          plan_.words.push_back(RegisterWord{row.key, row.kind, {sorted.change.h, {}, {}}});
          break;
        case Word::Departure:
          if (!dropped_departures_.contains(sorted.row))
            plan_.words.push_back(RegisterWord{row.key, row.kind, {{}, sorted.change.h, {}}});
          break;
        case Word::Placement:
          if (sorted.change.f == "task_id" && dropped_moves_.contains(sorted.row)) break;
          plan_.apply.push_back(sorted.change);
          if (sorted.change.f == "project_id" && row.kind == EntityKind::Task)
            lists.push_back(project_task_list(sorted.change));
          break;
        case Word::Restore:
          plan_.apply.push_back(sorted.change);
          // A row that stands in the project here (a child: under its task) comes back after a
          // departure older than the restore.
          if (restores_place_.contains(sorted.row))
            plan_.words.push_back(RegisterWord{row.key, row.kind, {sorted.change.h, {}, {}}});
          break;
        case Word::Field:
          plan_.apply.push_back(sorted.change);
          break;
      }
    }
    plan_.apply.insert(plan_.apply.end(), lists.begin(), lists.end());
    return std::move(plan_);
  }

 private:
  Verdict verdict(std::size_t row) const { return rule_row(plan_.rules[row]).verdict; }

  // The task or member whose move a held row waits with: itself, or a child's task.
  RowKey owner(std::size_t i) const {
    const PageRow& row = page_.rows[i];
    if (!is_task_child(row.kind)) return row.key;
    return RowKey{"task", task_of_.at(i)};
  }

  Status judge_one(std::size_t i) {
    const PageRow& row = page_.rows[i];
    const RowState state = BRINDO_TRY(facts_.row(row.kind, row.key.entity_id));
    RowFacts facts;
    facts.standing = standing_of(row.kind, row.key.entity_id, state, share_, shares_);
    facts.placed = state.reg ? state.reg->placed : std::string();
    if (is_task_child(row.kind)) {
      // It goes by the task it hangs under here (a new one by the task the page names); a move
      // under a task the page names counts only where that task may take it, and waits with
      // that task's own move.
      std::string task = state.place;
      if (task.empty() &&
          (facts.standing == Standing::Missing || facts.standing == Standing::Unplaced))
        task = row.task.value_or("");
      if (row.task && *row.task != task) {
        const TaskAfter named = BRINDO_TRY(task_after(*row.task));
        if (moves_under(named.standing) || named.held)
          task = *row.task;
        else
          dropped_moves_.insert(i);
      }
      task_of_.emplace(i, task);
      const TaskAfter after = BRINDO_TRY(task_after(task));
      // Under a task this device does not have, it cannot be placed yet.
      if (after.standing == Standing::Missing && facts.standing == Standing::Here)
        facts.standing = Standing::Unplaced;
      facts.task = after.standing;
      facts.task_placed = after.placed;
      facts.task_held = after.held;
      task_projects_.emplace(i, after.project);
      if (after.standing == Standing::OtherShare && row.words.fields)
        facts.holds_page = BRINDO_TRY(holds_page_changes(i));
      if (row.words.departure && !child_departure_counts(after.gone)) dropped_departures_.insert(i);
    }
    if (row.words.departure && !state.project_restored.empty() &&
        !newer_word(*row.words.departure, state.project_restored))
      dropped_departures_.insert(i);
    if (facts.standing == Standing::OtherShare && row.words.placement) {
      // It stood in this project here before, or came to the share that holds it from another
      // shared project: it is no row of that share alone.
      for (const std::string& project : BRINDO_TRY(facts_.stood_in(row.key)))
        facts.stood_here = facts.stood_here || project == share_.project_id ||
                           (project != state.place &&
                            (shares_.active.contains(project) || shares_.ended.contains(project)));
    }
    facts.deleted = state.hidden && facts.standing == Standing::OtherShare;
    plan_.before[i] = facts.standing;
    // A live task or member of the project: edits older than its placement do not say that the
    // space holds it.
    if (!is_task_child(row.kind) && facts.standing == Standing::Here && !state.hidden)
      placed_here_[i] = facts.placed;
    plan_.rules[i] = judge_row(facts, row.words);
    // A restore places a child under its task again; a task or member only after a departure
    // with no mark, from a peer that sends a move out and a deletion alike, where a restore is
    // how the row comes back.
    const bool plain_departure = state.reg && state.reg->left && *state.reg->left != kNeverPlaced &&
                                 split_mark(*state.reg->left).mark == ClockMark::None;
    if (is_task_child(row.kind) || (state.place == share_.project_id && plain_departure))
      restores_place_.insert(i);
    if (row.kind == EntityKind::Task) {
      TaskAfter after{facts.standing, facts.placed, plan_.rules[i] == Rule::HeldElsewhere,
                      state.hidden, state.place};
      const Verdict v = verdict(i);
      if (v == Verdict::Apply && row.words.placement &&
          newer_word(*row.words.placement, facts.placed)) {
        after.standing = Standing::Here;
        after.placed = *row.words.placement;
      }
      if (v != Verdict::Drop && v != Verdict::Hold) {
        after.gone = after.gone || row.words.departure.has_value() || deletes_[i];
      }
      tasks_.emplace(row.key.entity_id, std::move(after));
    }
    return {};
  }

  // Whether this device holds every change of row `i` that the page brings to apply, each under
  // the same clock or a newer one (what last writer wins would keep).
  Result<bool> holds_page_changes(std::size_t i) {
    const FieldClocks held = BRINDO_TRY(facts_.clocks(page_.rows[i].key));
    for (const SortedChange& sorted : page_.changes) {
      if (sorted.row != i || sorted.word == Word::Departure || sorted.word == Word::Arrival)
        continue;
      const auto found = held.find(sorted.change.f);
      if (found == held.end() || found->second < sorted.change.h) return false;
    }
    return true;
  }

  Result<TaskAfter> task_after(const std::string& task) {
    if (task.empty()) return TaskAfter{};
    if (const auto found = tasks_.find(task); found != tasks_.end()) return found->second;
    const RowState state = BRINDO_TRY(facts_.row(EntityKind::Task, task));
    TaskAfter after{standing_of(EntityKind::Task, task, state, share_, shares_),
                    state.reg ? state.reg->placed : std::string(), false, state.hidden,
                    state.place};
    tasks_.emplace(task, after);
    return after;
  }

  const SortedPage& page_;
  const ActiveShare& share_;
  const ShareProjects& shares_;
  PlaceFacts& facts_;
  PagePlan plan_;
  std::unordered_map<std::size_t, std::string> task_of_;
  std::unordered_map<std::size_t, std::string> task_projects_;  // a child's task's project
  std::unordered_map<std::string, TaskAfter> tasks_;
  std::vector<std::string> placed_here_;      // per row: the placement of a live row here
  std::vector<bool> deletes_;                 // per row: the page sets its "deleted" to 1
  std::set<std::size_t> dropped_moves_;       // a child's move under a task that cannot take it
  std::set<std::size_t> dropped_departures_;  // a child's departure that is its task's
  std::set<std::size_t> restores_place_;      // rows whose restore places them again
};

}  // namespace

Standing standing_of(EntityKind kind, const std::string& id, const RowState& state,
                     const ActiveShare& share, const ShareProjects& shares) {
  if (!state.exists) return Standing::Missing;
  if (kind == EntityKind::Project)
    return id == share.project_id ? Standing::Here : Standing::Foreign;
  const PlaceRegister* reg = state.reg ? &*state.reg : nullptr;
  if (reg != nullptr && reg->placed.empty() && reg->left == kNeverPlaced) return Standing::Unplaced;
  if (reg != nullptr && reg->away()) return Standing::Away;
  // A step, completion or attachment taken off its task here stands nowhere the space can see.
  if (is_task_child(kind)) {
    if (!state.place.empty()) return Standing::Here;
    return reg != nullptr && !reg->placed.empty() ? Standing::Away : Standing::Unplaced;
  }
  if (state.place == share.project_id) return Standing::Here;
  if (kind == EntityKind::Member) return Standing::Foreign;
  if (shares.active.contains(state.place)) return Standing::OtherShare;
  if (shares.ended.contains(state.place)) return Standing::Loose;
  return Standing::Own;
}

Result<PagePlan> plan_page(const SortedPage& page, std::span<const RemoteChange> originals,
                           const ActiveShare& share, const ShareProjects& shares,
                           PlaceFacts& facts) {
  Planner planner(page, share, shares, facts);
  BRINDO_TRY(planner.judge());
  return planner.take(originals);
}

bool records_in(Standing before, bool in_project_after) {
  return in_project_after || before != Standing::Foreign;
}

}  // namespace brindo
