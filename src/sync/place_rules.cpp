/*
 * Judges what a shared page may do to a row and stamps the clocks under which rows enter and leave
 * a space. judge_row picks a rule from the facts and the page's words, rule_row gives that rule's
 * verdict, and view_after_page turns the verdict into what the space is then known to hold.
 * send_again finds arriving rows whose sender lacked something held here, and the two clock
 * functions work from a row's register and its parent's. Nothing here keeps state, so equal facts
 * give equal answers.
 */
#include "sync/place_rules.h"

#include <algorithm>

#include "core/store/clock_marks.h"

namespace brindo {

// Looked up by the `rule` member and not by position, so each Rule needs its row here: rule_row
// dereferences what it finds without a test for the end.
const std::array<RuleRow, 16> kRules = {{
    {Rule::NewRow, "new row", Verdict::Apply,
     "a row this device cannot place yet: it lives once a page places it in the project"},
    {Rule::InProject, "in the project", Verdict::Apply, "the row is the project's here"},
    {Rule::AwayRow, "away", Verdict::Apply,
     "the row left for a place this device cannot see; a newer placement brings it back"},
    {Rule::LooseRow, "loose", Verdict::Apply,
     "the row stands in a project whose share ended here: a member who moves it into a share "
     "this device is in takes it along"},
    {Rule::OwnPlace, "own place", Verdict::Drop,
     "the row stands in a private place here: no member's word takes it from there"},
    {Rule::OlderPlacement, "older placement", Verdict::Answer,
     "a member puts into the project a row that stands in a private place here by a newer move: "
     "nothing of it reaches the space, and this device's departure, under that move's clock, "
     "keeps every member from holding it there"},
    {Rule::RefusedPlacement, "refused placement", Verdict::Refuse,
     "a member puts into the project a row that stands in a private place here: nothing of it "
     "reaches the space, and this device's departure, newer than that word, keeps every member "
     "from holding it there"},
    {Rule::ComesBack, "comes back", Verdict::Apply,
     "the row stands in another active share here, and the page moves it into this project, "
     "where it stood before or which took it from a third, or a person deleted it there: it is "
     "no live row of that share alone, the newer move wins, and this device tells the other "
     "share it left"},
    {Rule::HeldElsewhere, "held elsewhere", Verdict::Hold,
     "the row stands in another active share here, and has stood in no other: its move in waits "
     "for that share's departure, so that no member takes a row out of a project it is not in"},
    {Rule::ElsewhereRow, "elsewhere", Verdict::Departure,
     "the row stands in another active share by a newer move: a newer departure from here "
     "still takes it away, edits made here do not reach it"},
    {Rule::ForeignRow, "foreign", Verdict::Drop,
     "another project's own row or member, which never travels in this share"},
    {Rule::ChildOfOwnTask, "child of an own task", Verdict::Drop,
     "its task stands in a private place here"},
    {Rule::ChildWithHeldTask, "child of a held task", Verdict::Hold,
     "it waits with its task's move"},
    {Rule::ChildCameAlong, "came along", Verdict::Apply,
     "its task stands in another active share, and it hung under the task before the task went "
     "there: it goes where its task is"},
    {Rule::ChildAlreadyAlong, "already along", Verdict::Apply,
     "its task stands in another active share, it hung under the task before the task went "
     "there, and this device holds every change of it the page brings: it sent them where the "
     "task is when it took them first, or with the task, so nothing goes on; two members that "
     "hold the task in two shares would otherwise pass its changes back and forth for ever"},
    {Rule::ChildOfElsewhereTask, "child of a task elsewhere", Verdict::Departure,
     "its task went to another active share before it was hung there"},
}};

const RuleRow& rule_row(Rule rule) {
  return *std::find_if(kRules.begin(), kRules.end(),
                       [rule](const RuleRow& row) { return row.rule == rule; });
}

namespace {

// Strict: equal words are not newer, so in judge_row a tie leaves a row where it stands.
bool newer(std::string_view a, std::string_view b) { return compare_place_words(a, b) > 0; }

// The newest of some place words; empty when all are.
std::string newest(std::initializer_list<std::string_view> clocks) {
  // Empty words are skipped before any comparison, and the result is a copy because callers pass
  // views of temporaries made by value_or.
  std::string_view out;
  for (const std::string_view clock : clocks)
    if (!clock.empty() && (out.empty() || newer(clock, out))) out = clock;
  return std::string(out);
}

}  // namespace

Rule judge_row(const RowFacts& facts, const RowWords& words) {
  // A child's task is judged first, since it can settle the matter whatever the child's own
  // standing; under a task in any other place the child falls through to the switch below.
  if (facts.task) {
    if (*facts.task == Standing::Own) return Rule::ChildOfOwnTask;
    if (facts.task_held) return Rule::ChildWithHeldTask;
    if (*facts.task == Standing::OtherShare) {
      // A child with no register here is dated by the page's own placement of it; with neither,
      // `own` is empty and the child counts as having come along.
      const std::string& own =
          facts.placed.empty() ? words.placement.value_or(std::string()) : facts.placed;
      // Hung at T3 under a task that went to the other share at T5, the child came along; hung at
      // T7, it was put there after the move and only its departure counts.
      if (!own.empty() && newer(own, facts.task_placed)) return Rule::ChildOfElsewhereTask;
      return facts.holds_page ? Rule::ChildAlreadyAlong : Rule::ChildCameAlong;
    }
  }
  switch (facts.standing) {
    case Standing::Missing:
    case Standing::Unplaced:
      return Rule::NewRow;
    case Standing::Here:
      return Rule::InProject;
    case Standing::Away:
      return Rule::AwayRow;
    case Standing::Loose:
      return Rule::LooseRow;
    case Standing::Own:
      if (!words.placement) return Rule::OwnPlace;
      // With the row put in its private place at T5, a placement at T6 is refused and one at T4 or
      // T5 is merely answered; the difference is whether this device's departure needs a clock
      // past the page's word.
      return newer(*words.placement, facts.placed) ? Rule::RefusedPlacement : Rule::OlderPlacement;
    case Standing::OtherShare:
      // Without a newer placement the page has no claim on the row, so the other share keeps it.
      if (!words.placement || !newer(*words.placement, facts.placed)) return Rule::ElsewhereRow;
      return facts.stood_here || facts.deleted ? Rule::ComesBack : Rule::HeldElsewhere;
    case Standing::Foreign:
      break;
  }
  return Rule::ForeignRow;
}

bool moves_under(Standing task) {
  return task != Standing::OtherShare && task != Standing::Own && task != Standing::Foreign;
}

bool child_departure_counts(bool task_gone) { return !task_gone; }

ViewChange view_after_page(Verdict verdict, const RowWords& words, std::string_view placed_here) {
  // None of the page's words were taken, so the record of what the space holds must stay as it
  // was.
  if (verdict == Verdict::Hold || verdict == Verdict::Drop) return ViewChange::None;
  // The space's members hold the row by the page's word even though nothing was applied here;
  // recorded as In, it is still known to be there for this device's departure to take out.
  if (verdict == Verdict::Refuse || verdict == Verdict::Answer) return ViewChange::In;
  // Tested before the placement: a page that places a row and then takes it out again ends with
  // the row out.
  if (words.last_is_departure) return ViewChange::Out;
  if (words.placement) return ViewChange::In;
  if (!words.fields) return ViewChange::None;
  // For a row placed here at T5, edits up to T5 change nothing and one at T6 shows that the space
  // holds it. With `placed_here` empty, any edit is enough.
  const bool edited_before = !placed_here.empty() && !newer(words.edited, placed_here);
  return edited_before ? ViewChange::None : ViewChange::In;
}

RowSet send_again(const std::map<RowKey, FieldClocks>& arriving,
                  std::span<const RemoteChange> applied, const RowSet& whole) {
  // The newest clock the page brought per field, for arriving rows alone; a page may change one
  // field several times.
  std::map<RowKey, FieldClocks> brought;
  for (const RemoteChange& c : applied) {
    const RowKey row{c.e, c.i};
    if (!arriving.contains(row)) continue;
    std::string& clock = brought[row][c.f];
    clock = std::max(clock, c.h);
  }
  RowSet out;
  for (const auto& [row, clocks] : arriving) {
    const auto kind = parse_entity(row.entity);
    if (!kind) continue;
    // A row with no applied change gets an empty entry here, so each of its fields counts as
    // lacking.
    const FieldClocks& sent = brought[row];
    for (const auto& [field, clock] : clocks) {
      if (is_private_field(*kind, field)) continue;
      const auto found = sent.find(field);
      // A field the page lacks matters only for a row sent whole, where its absence shows the
      // sender did not have it; in a partial send it says nothing. For a field the page brings,
      // held at T5 against T3 sends the row again, while equal clocks do not. One such field is
      // enough, as the whole row goes.
      if (found == sent.end() ? whole.contains(row) : found->second < clock) {
        out.insert(row);
        break;
      }
    }
  }
  return out;
}

std::optional<std::string> departure_clock(const SendFacts& facts) {
  // A child taken off every task by its deletion leaves by that deletion too.
  const bool deleted_here =
      facts.in_share || (facts.child && (facts.parent_placed.empty() ||
                                         newer(facts.parent_placed, facts.deleted_clock)));
  // A child deleted at T4 whose task moved at T6 leaves under T4 with the deletion mark. Deleted
  // at T8, after that move, it was deleted elsewhere and falls through to the departure below.
  if (facts.deleted && !facts.deleted_clock.empty() && deleted_here)
    return with_mark(facts.deleted_clock, ClockMark::Deletion);
  // The parent's words count because a row leaves along with its parent: placed at T2 under a task
  // that left at T6, it goes under T6. The row's own "deleted" clock is kept out.
  const std::string place = newest({facts.placed, facts.left.value_or(""), facts.parent_placed,
                                    facts.parent_left.value_or(""), facts.parent_deleted_clock});
  if (place.empty() || place == kNeverPlaced) return std::nullopt;
  return with_mark(place, ClockMark::Departure);
}

std::optional<std::string> arrival_clock(const SendFacts& facts) {
  // Unlike a departure, this leaves out `left` and `parent_left`, which date a way out and not an
  // entry.
  const std::string place = newest({facts.placed, facts.parent_placed, facts.parent_deleted_clock});
  // Placed at T3 under a task placed at T7, a row deleted at T5 arrives under T7 with the arrival
  // mark; deleted at T8, it gets no arrival clock, so the later deletion stands.
  if (place.empty() || place == kNeverPlaced || !newer(place, facts.deleted_clock))
    return std::nullopt;
  return with_mark(place, ClockMark::Arrival);
}

}  // namespace brindo
