// The rules of a shared project's page, each tried on facts alone.

#include "sync/place_rules.h"

#include <gtest/gtest.h>

#include <set>

#include "core/store/clock_marks.h"

namespace brindo {
namespace {

// Clocks of one device, in order: a < b < c.
const std::string a = "1772694489000-00000-0000000b";
// One second after a. The digits have equal width and the tails are the same, so comparing the
// strings gives time order.
const std::string b = "1772694490000-00000-0000000b";
const std::string c = "1772694491000-00000-0000000b";

// Fills in the row's own place alone; the other facts keep their defaults. A row placed at a meets
// placing(b) as a newer word, while one placed at b meets placing(a) as an older one.
RowFacts standing(Standing where, std::string placed = a) {
  RowFacts facts;
  facts.standing = where;
  facts.placed = std::move(placed);
  return facts;
}
// The child itself stands Here, so the cases differ in its task. By default the child was hung at
// a, before its task was placed at b; swapping the two clocks gives a child hung afterwards.
RowFacts child_of(Standing task, std::string task_placed = b, std::string placed = a) {
  RowFacts facts = standing(Standing::Here, std::move(placed));
  facts.task = task;
  facts.task_placed = std::move(task_placed);
  return facts;
}
RowWords placing(std::string clock) {
  RowWords words;
  words.placement = std::move(clock);
  words.fields = true;
  return words;
}
RowWords editing() {
  RowWords words;
  words.fields = true;
  return words;
}

// Runs judge_row over a table, gathers the rules its cases name, then walks kRules to see that
// each was named. A rule added to kRules fails here until it has a case.
TEST(PlaceRulesTest, EveryRuleIsARowOfTheTableAndDecidesByFactsAlone) {
  // Same standing and same placing(b) as the HeldElsewhere case below: stood_here alone turns the
  // answer into ComesBack, and so does deleted in deleted_there.
  RowFacts stood = standing(Standing::OtherShare);
  stood.stood_here = true;
  RowFacts deleted_there = standing(Standing::OtherShare);
  deleted_there.deleted = true;
  RowFacts held_task = child_of(Standing::Here);
  held_task.task_held = true;
  RowFacts already_along = child_of(Standing::OtherShare, b, a);
  already_along.holds_page = true;
  struct Case {
    const char* what;
    RowFacts facts;
    RowWords words;
    Rule rule;
  };
  // Pairs of cases swap the clocks. A private row placed at b and met by a word from a gives
  // OlderPlacement; placed at a and met by b, RefusedPlacement. For children, task b against child
  // a gives ChildCameAlong, task a against child b gives ChildOfElsewhereTask, and an empty child
  // clock counts as coming along.
  const Case cases[] = {
      {"a row this device does not have", standing(Standing::Missing, ""), editing(), Rule::NewRow},
      {"a row a page made, not yet placed", standing(Standing::Unplaced, ""), placing(b),
       Rule::NewRow},
      {"a row of the project", standing(Standing::Here), editing(), Rule::InProject},
      {"a row that left", standing(Standing::Away), placing(c), Rule::AwayRow},
      {"a row of a share that ended", standing(Standing::Loose), placing(c), Rule::LooseRow},
      {"a private row edited", standing(Standing::Own), editing(), Rule::OwnPlace},
      {"a private row placed by an older word", standing(Standing::Own, b), placing(a),
       Rule::OlderPlacement},
      {"a private row placed by a newer word", standing(Standing::Own), placing(b),
       Rule::RefusedPlacement},
      {"another share's row moved back in", stood, placing(b), Rule::ComesBack},
      {"another share's row, deleted there, moved in", deleted_there, placing(b), Rule::ComesBack},
      {"another share's row moved in", standing(Standing::OtherShare), placing(b),
       Rule::HeldElsewhere},
      {"another share's row moved in by an older word", standing(Standing::OtherShare, b),
       placing(a), Rule::ElsewhereRow},
      {"another share's row edited", standing(Standing::OtherShare), editing(), Rule::ElsewhereRow},
      {"another project's own row", standing(Standing::Foreign), editing(), Rule::ForeignRow},
      {"a step of a private task", child_of(Standing::Own), editing(), Rule::ChildOfOwnTask},
      {"a step of a task whose move waits", held_task, editing(), Rule::ChildWithHeldTask},
      {"a step hung before its task went elsewhere", child_of(Standing::OtherShare, b, a),
       editing(), Rule::ChildCameAlong},
      {"a new step of a task elsewhere", child_of(Standing::OtherShare, b, ""), editing(),
       Rule::ChildCameAlong},
      {"a step hung before its task went elsewhere, edited as it is here", already_along, editing(),
       Rule::ChildAlreadyAlong},
      {"a step hung after its task went elsewhere", child_of(Standing::OtherShare, a, b), editing(),
       Rule::ChildOfElsewhereTask},
      {"a step of a task of the project", child_of(Standing::Here), editing(), Rule::InProject},
  };
  std::set<Rule> tried;
  for (const Case& k : cases) {
    EXPECT_EQ(judge_row(k.facts, k.words), k.rule) << k.what;
    tried.insert(k.rule);
  }
  for (const RuleRow& row : kRules) {
    EXPECT_TRUE(tried.contains(row.rule)) << row.name << " has no case";
    // Compares addresses, not contents: rule_row must hand back the very element of kRules. A rule
    // listed twice would fail for one of its rows.
    EXPECT_EQ(&rule_row(row.rule), &row);
    EXPECT_FALSE(row.why.empty()) << row.name;
  }
}

TEST(PlaceRulesTest, AChildsDepartureAndMoveCountOnlyOfTheirOwn) {
  EXPECT_FALSE(child_departure_counts(true));
  EXPECT_TRUE(child_departure_counts(false));
  for (const Standing task : {Standing::OtherShare, Standing::Own, Standing::Foreign})
    EXPECT_FALSE(moves_under(task));
  // Missing is in this list: a task this device does not have is no bar to hanging a step under
  // it.
  for (const Standing task :
       {Standing::Missing, Standing::Unplaced, Standing::Here, Standing::Away, Standing::Loose})
    EXPECT_TRUE(moves_under(task));
}

TEST(PlaceRulesTest, ThePageSaysWhatTheSpaceHoldsOfARow) {
  RowWords gone = editing();
  gone.last_is_departure = true;
  EXPECT_EQ(view_after_page(Verdict::Apply, editing()), ViewChange::In);
  EXPECT_EQ(view_after_page(Verdict::Departure, gone), ViewChange::Out);
  // The row is in the space whether or not its placement is taken here, so Refuse and Answer give
  // In as Apply does.
  EXPECT_EQ(view_after_page(Verdict::Refuse, placing(b)), ViewChange::In);
  EXPECT_EQ(view_after_page(Verdict::Answer, placing(a)), ViewChange::In);
  EXPECT_EQ(view_after_page(Verdict::Hold, editing()), ViewChange::None);
  EXPECT_EQ(view_after_page(Verdict::Drop, editing()), ViewChange::None);
  EXPECT_EQ(view_after_page(Verdict::Apply, RowWords{}), ViewChange::None);
  // Edits alone of a live row placed here by a word newer than all of them were made before
  // that placement: the row enters the space from here. A newer edit says the space holds it.
  RowWords edited_at_a = editing();
  edited_at_a.edited = a;
  RowWords edited_at_c = editing();
  edited_at_c.edited = c;
  EXPECT_EQ(view_after_page(Verdict::Apply, edited_at_a, b), ViewChange::None);
  EXPECT_EQ(view_after_page(Verdict::Apply, edited_at_c, b), ViewChange::In);
  // A placement in the page says In even when its clock a is older than the local c; the clock
  // comparison above is for edits alone.
  EXPECT_EQ(view_after_page(Verdict::Apply, placing(a), c), ViewChange::In);
}

// The expected clocks are ones found in the facts plus a mark, so devices holding the same facts
// get equal clocks. Departures here carry .1 or .3 and arrivals .2. As text b < b.1 < b.2 < b.3 <
// c, so the departure of a move sorts before its arrival, and both before the next second's clock.
TEST(PlaceRulesTest, AMoveIsStampedAlikeByEveryDeviceThatSendsIt) {
  struct Case {
    const char* what;
    SendFacts facts;
    std::optional<std::string> departure;
    std::optional<std::string> arrival;
  };
  // SendFacts is filled by position, so a member added or moved in it shifts the meaning of these
  // lines. A step deleted at b whose task left at c departs at b.3 and arrives at c.2; deleted at
  // c after its task left at b, it departs at b.1 and has no arrival. A clock already marked, such
  // as b.2, gives b.1 and not b.2.1.
  const Case cases[] = {
      {"moved", {false, false, b, std::nullopt, false, a, "", std::nullopt, ""}, b + ".1", b + ".2"},
      {"restored after its move",
       {false, false, a, std::nullopt, false, b, "", std::nullopt, ""},
       a + ".1",
       std::nullopt},
      {"deleted by a person",
       {false, true, a, std::nullopt, true, b, "", std::nullopt, ""},
       b + ".3",
       std::nullopt},
      {"deleted where it went",
       {false, false, a, std::nullopt, true, b, "", std::nullopt, ""},
       a + ".1",
       std::nullopt},
      {"a step deleted before its task left",
       {true, false, a, std::nullopt, true, b, c, std::nullopt, ""},
       b + ".3",
       c + ".2"},
      {"a step deleted after its task left",
       {true, false, a, std::nullopt, true, c, b, std::nullopt, ""},
       b + ".1",
       std::nullopt},
      {"away by a departure",
       {false, false, a, b + ".1", false, "", "", std::nullopt, ""},
       b + ".1",
       a + ".2"},
      {"a step whose task moved",
       {true, false, a, std::nullopt, false, a, c, std::nullopt, ""},
       c + ".1",
       c + ".2"},
      {"a step whose task was restored",
       {true, true, a, std::nullopt, false, a, b, std::nullopt, c},
       c + ".1",
       c + ".2"},
      {"a task of a deleted project",
       {false, false, a, std::nullopt, false, a, "", std::nullopt, c},
       c + ".1",
       c + ".2"},
      {"a mark never doubles",
       {false, false, b + ".2", a + ".1", false, a, "", std::nullopt, ""},
       b + ".1",
       b + ".2"},
      {"no word of its place",
       {false, false, "", std::nullopt, false, "", "", std::nullopt, ""},
       std::nullopt,
       std::nullopt},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(departure_clock(k.facts), k.departure) << k.what;
    EXPECT_EQ(arrival_clock(k.facts), k.arrival) << k.what;
  }
}

TEST(PlaceRulesTest, ARowArrivingOnAnOlderCopyGoesWholeAgain) {
  const RowKey task{"task", "t"};
  const RowKey step{"step", "s"};
  const RowKey same{"task", "u"};
  const std::map<RowKey, FieldClocks> arriving = {
      {task, {{"title", b}, {"my_day", c}}},
      {step, {{"title", a}}},
      {same, {{"title", a}, {"notes", a}}},
  };
  const std::vector<RemoteChange> page = {
      {a, "0000000b", "task", "t", "title", "Older"},
      {a, "0000000b", "task", "u", "title", "Same"},
  };
  // The task's title here is newer (a private field does not count); the step the page lacks
  // while its task comes whole; "u" brings no "notes", but comes with its edit only.
  EXPECT_EQ(send_again(arriving, page, {step}), (RowSet{step, task}));
  // With no row in the third argument, the step's absence from the page is no reason to send it;
  // the task still goes for its title, b here against a in the page.
  EXPECT_EQ(send_again(arriving, page, {}), RowSet{task});
}

}  // namespace
}  // namespace brindo
