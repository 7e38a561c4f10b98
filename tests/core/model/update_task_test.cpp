/*
 * Covers what update_task refuses and what it writes besides the fields it is given. Bad changes
 * are refused before the store is touched. Otherwise the values are stored and what depends on
 * them is adjusted: list, project and area, the reminder and repeat rule after a new due date, and
 * the later flag of other tasks in the project. Within a test, later edits often start from the
 * result of earlier ones, so their order matters.
 */
#include "core/model/update_task.h"

#include <gtest/gtest.h>

#include "core/recur/recurrence.h"
#include "edit_fixture.h"

namespace brindo::testing {
namespace {

// The fixed "now" is 2026-03-05T07:08:09Z; TZ is UTC, so today is 2026-03-05.
constexpr const char* kToday = "2026-03-05";

class UpdateTaskTest : public EditTest {
 protected:
  // Fields of `id` as "name=value" texts, for one-line comparisons.
  std::string state(const std::string& id, std::initializer_list<const char*> names) {
    std::string out;
    for (const char* name : names) {
      if (!out.empty()) out += " ";
      out += std::string(name) + "=" + json_compact(task_field(id, name));
    }
    return out;
  }
};

TEST_F(UpdateTaskTest, RefusalsComeBeforeAnyWrite) {
  const std::string id = task({{"title", "Tap"}, {"list", "next"}});
  const std::string bad_rule = "every day";
  // Taken from the parser itself: update_task must pass on the parser's own message unchanged.
  const std::string rule_error = parse_recurrence_json(bad_rule).error().message();
  struct Case {
    FieldChanges changes;
    std::string message;
  };
  // The first bad field by name is reported: completed_at before urgent, due before urgent. An
  // assignee of 17 hex digits is too long, abcg has a letter that is not hex, and a number there
  // gives the same message. Flags take true, false and the integers 0 and 1, so 2 and even 1.0
  // fail.
  const Case cases[] = {
      {{{"title", "ok"}, {"status", "done"}}, "task field status is not editable"},
      {{{"zeta", 1}, {"completed_at", "x"}, {"urgent", "no"}},
       "task field completed_at is not editable"},
      {{{"today_sort", 1}}, "task field today_sort is not editable"},
      {{{"list", "Someday"}}, "unknown list Someday"},
      {{{"list", ""}}, "unknown list "},
      {{{"recurrence", bad_rule}}, rule_error},
      {{{"assignee", "0123456789abcdef0"}}, "bad assignee"},
      {{{"assignee", "abcg"}}, "bad assignee"},
      {{{"assignee", 12}}, "bad assignee"},
      {{{"urgent", "yes"}}, "task field urgent needs true or false"},
      {{{"important", 2}}, "task field important needs true or false"},
      {{{"later", nullptr}}, "task field later needs true or false"},
      {{{"later", 1.0}}, "task field later needs true or false"},
      {{{"sort", "3"}}, "task field sort needs a number"},
      {{{"title", nullptr}}, "task field title needs text"},
      {{{"notes", false}}, "task field notes needs text"},
      {{{"list", 3}}, "task field list needs text"},
      {{{"due", 20260305}, {"urgent", "x"}}, "task field due needs text or null"},
      {{{"recurrence", Json::object({{"kind", "daily"}})}},
       "task field recurrence needs text or null"},
  };
  const auto before = written();
  for (const auto& c : cases) {
    auto r = update_task(db(), id, c.changes);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().message(), c.message);
  }
  auto missing = update_task(db(), "nope", {{"notes", "x"}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "Query returned no rows");
  EXPECT_EQ(written(), before);
}

TEST_F(UpdateTaskTest, ValuesAreWrittenAsGivenExceptEmptyTextBecomesNull) {
  const std::string id = task({{"title", "Tap"},
                               {"list", "next"},
                               {"my_day", kToday},
                               {"waiting_for", "Bob"},
                               {"assignee", "ab12"}});
  // Empty text turns into null for my_day, waiting_for and assignee. Title and notes need text, so
  // they are stored as given, even the two blanks. The boolean is stored as 1.
  ok(update_task(db(), id,
                 {{"title", "  "},
                  {"notes", ""},
                  {"my_day", ""},
                  {"waiting_for", ""},
                  {"assignee", ""},
                  {"urgent", true}}));
  EXPECT_EQ(state(id, {"title", "notes", "my_day", "waiting_for", "assignee", "urgent"}),
            R"(title="  " notes="" my_day=null waiting_for=null assignee=null urgent=1)");
}

TEST_F(UpdateTaskTest, EmptyChangesWriteNothing) {
  const std::string id = task({{"title", "Tap"}});
  const auto before = written();
  ok(update_task(db(), id, {}));
  // A value equal to the stored one is no change and is treated like an empty set of changes.
  ok(update_task(db(), id, {{"title", "Tap"}}));
  EXPECT_EQ(written(), before);
}

TEST_F(UpdateTaskTest, InboxProjectAndAreaRules) {
  const std::string area = make(EntityKind::Area, {{"title", "Home"}});
  const std::string house = project({{"title", "House"}, {"area_id", area}});
  const std::string garden = project({{"title", "Garden"}});
  const char* fields[] = {"list", "project_id", "area_id"};
  auto where = [&](const std::string& id) {
    std::string out;
    for (const char* f : fields) out += json_compact(task_field(id, f)) + " ";
    return out;
  };

  // Into the Inbox: leaves the project, keeps its own area.
  std::string a =
      task({{"title", "a"}, {"list", "next"}, {"project_id", garden}, {"area_id", "own"}});
  ok(update_task(db(), a, {{"list", "inbox"}}));
  EXPECT_EQ(where(a), R"("inbox" null "own" )");

  // An Inbox task with an area put into a project: Next Actions, no own area.
  std::string b = task({{"title", "b"}, {"area_id", "own"}});
  // A task made without a list starts in the Inbox. Joining garden moves it to next, and its own
  // area is cleared even though garden has none to offer.
  ok(update_task(db(), b, {{"project_id", garden}}));
  EXPECT_EQ(where(b), "\"next\" \"" + garden + "\" null ");

  // Any other edit of an Inbox task that has a project takes it out of the project.
  std::string c = task({{"title", "c"}, {"project_id", garden}});
  ok(update_task(db(), c, {{"notes", "x"}}));
  EXPECT_EQ(where(c), R"("inbox" null null )");

  // Out of a project through project_id: the project's area stays with the task.
  std::string d = task({{"title", "d"}, {"list", "next"}, {"project_id", house}});
  // Empty text counts as null here. The area of house is copied to the task, which would otherwise
  // lose it together with the project.
  ok(update_task(db(), d, {{"project_id", ""}}));
  EXPECT_EQ(where(d), "\"next\" null \"" + area + "\" ");

  // An area alone wins over the project; area and project together keep the project.
  std::string e = task({{"title", "e"}, {"list", "next"}, {"project_id", house}});
  ok(update_task(db(), e, {{"area_id", "other"}}));
  EXPECT_EQ(where(e), R"("next" null "other" )");
  ok(update_task(db(), e, {{"area_id", "other"}, {"project_id", garden}}));
  EXPECT_EQ(where(e), "\"next\" \"" + garden + "\" null ");

  // Leaving a project that no longer has a row fails and writes nothing.
  std::string f = task({{"title", "f"}, {"list", "next"}, {"project_id", "gone"}});
  const auto before = written();
  // The area would have to be read from the project's row, so without that row the edit fails as a
  // whole.
  auto r = update_task(db(), f, {{"project_id", nullptr}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "Query returned no rows");
  EXPECT_EQ(written(), before);
}

TEST_F(UpdateTaskTest, ReminderMovesWithTheDueDateByWholeDays) {
  const std::string id = task({{"title", "Tap"},
                               {"list", "next"},
                               {"due", "2026-03-10"},
                               {"reminder_at", "2026-03-09T09:30"}});
  // The due date moves by 3 days, from the 10th to the 13th, so the reminder goes from the 9th to
  // the 12th and keeps its time.
  ok(update_task(db(), id, {{"due", "2026-03-13"}}));
  EXPECT_EQ(state(id, {"due", "reminder_at"}),
            R"(due="2026-03-13" reminder_at="2026-03-12T09:30")");

  // Across a month end and back, keeping seconds and the zone mark.
  set(EntityKind::Task, id, "reminder_at", "2026-03-30 08:15:00Z");
  // From 13 March to 2 April is 20 days, so 30 March becomes 19 April. The next edit goes back 2
  // days, to 31 March, and shows that a due text with a time of day still counts for the shift.
  ok(update_task(db(), id, {{"due", "2026-04-02"}}));
  EXPECT_EQ(task_field(id, "reminder_at"), "2026-04-19 08:15:00Z");
  ok(update_task(db(), id, {{"due", "2026-03-31T12:00"}}));
  EXPECT_EQ(task_field(id, "reminder_at"), "2026-04-17 08:15:00Z");

  // A reminder given with the due date is written as given.
  ok(update_task(db(), id, {{"due", "2026-05-01"}, {"reminder_at", "2026-06-01T07:00"}}));
  EXPECT_EQ(task_field(id, "reminder_at"), "2026-06-01T07:00");

  // Due dates that do not read leave the reminder alone.
  ok(update_task(db(), id, {{"due", "soon"}}));
  // Now the new date reads but the stored one, soon, does not. A shift needs both.
  ok(update_task(db(), id, {{"due", "2026-05-04"}}));
  EXPECT_EQ(task_field(id, "reminder_at"), "2026-06-01T07:00");
}

TEST_F(UpdateTaskTest, ReminderThatWouldLeaveTheCalendarFailsTheEdit) {
  const std::string id = task({{"title", "Tap"},
                               {"list", "next"},
                               {"due", "9999-12-01"},
                               {"reminder_at", "9999-12-30T09:00"}});
  const auto before = written();
  // The due date moves by 19 days, which would carry the reminder from 30 December past the end of
  // year 9999. The due date must then not be written either.
  auto r = update_task(db(), id, {{"due", "9999-12-20"}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "date out of range");
  EXPECT_EQ(written(), before);
  EXPECT_EQ(task_field(id, "due"), "9999-12-01");
}

TEST_F(UpdateTaskTest, AbsoluteRulesFollowTheDueDay) {
  const std::string monthly =
      task({{"title", "Rent"},
            {"list", "next"},
            {"due", "2026-03-31"},
            {"recurrence", R"({"kind":"absoluteMonthly","interval":1,"dayOfMonth":31})"}});
  ok(update_task(db(), monthly, {{"due", "2026-04-15"}}));
  EXPECT_EQ(task_field(monthly, "recurrence"),
            R"({"kind":"absoluteMonthly","interval":1,"dayOfMonth":15})");

  const std::string yearly = task({{"title", "Birthday"},
                                   {"list", "next"},
                                   {"due", "2026-03-31"},
                                   {"recurrence", R"({"kind":"absoluteYearly","interval":1})"}});
  // This rule names no day, so dayOfMonth and month are both added after the existing keys. The
  // comparison is on text, so the order of keys counts.
  ok(update_task(db(), yearly, {{"due", "2026-07-04"}}));
  EXPECT_EQ(task_field(yearly, "recurrence"),
            R"({"kind":"absoluteYearly","interval":1,"dayOfMonth":4,"month":7})");

  const std::string weekly_rule = R"({"kind":"weekly","interval":1,"daysOfWeek":["monday"]})";
  const std::string weekly = task(
      {{"title", "Bins"}, {"list", "next"}, {"due", "2026-03-09"}, {"recurrence", weekly_rule}});
  // 9 March 2026 is a Monday and the 11th a Wednesday, yet the rule keeps monday: a weekly rule
  // does not take its weekdays from the due date.
  ok(update_task(db(), weekly, {{"due", "2026-03-11"}}));
  EXPECT_EQ(task_field(weekly, "recurrence"), weekly_rule);

  // A due text with a time of day does not read as a whole date: the rule stays.
  ok(update_task(db(), monthly, {{"due", "2026-04-20T10:00"}}));
  EXPECT_EQ(task_field(monthly, "recurrence"),
            R"({"kind":"absoluteMonthly","interval":1,"dayOfMonth":15})");
}

TEST_F(UpdateTaskTest, ClearingTheDueDateDropsTheRuleUnlessANewRuleIsGiven) {
  const std::string rule = R"({"kind":"daily","interval":1})";
  const std::string a =
      task({{"title", "a"}, {"list", "next"}, {"due", "2026-03-01"}, {"recurrence", rule}});
  ok(update_task(db(), a, {{"due", nullptr}}));
  EXPECT_EQ(state(a, {"due", "recurrence"}), "due=null recurrence=null");

  const std::string b =
      task({{"title", "b"}, {"list", "next"}, {"due", "2026-03-01"}, {"recurrence", rule}});
  // The rule counts as given although it equals the stored one, so it survives. The emptied due
  // date is then filled with today, not with the old 1 March.
  ok(update_task(db(), b, {{"due", ""}, {"recurrence", rule}}));
  EXPECT_EQ(task_field(b, "recurrence"), rule);
  EXPECT_EQ(task_field(b, "due"), kToday);
}

TEST_F(UpdateTaskTest, ANewRuleGivesADueDateAndLeavesTheInbox) {
  const std::string rule = R"({"kind":"weekly","interval":1,"daysOfWeek":["friday"]})";
  const std::string a = task({{"title", "a"}});
  // Today, 5 March 2026, is a Thursday. The due date becomes today all the same, not the Friday
  // that the rule names.
  ok(update_task(db(), a, {{"recurrence", rule}}));
  EXPECT_EQ(state(a, {"list", "due", "recurrence"}),
            "list=\"next\" due=\"2026-03-05\" recurrence=" + json_compact(rule));

  const std::string b = task({{"title", "b"}});
  // A list given in the same edit wins over the move out of the Inbox, but the due date is still
  // filled in.
  ok(update_task(db(), b, {{"recurrence", rule}, {"list", "inbox"}}));
  EXPECT_EQ(state(b, {"list", "due"}), R"(list="inbox" due="2026-03-05")");

  const std::string c = task({{"title", "c"}, {"due", "2026-04-01"}});
  ok(update_task(db(), c, {{"recurrence", rule}}));
  EXPECT_EQ(state(c, {"list", "due"}), R"(list="next" due="2026-04-01")");
}

TEST_F(UpdateTaskTest, RemindersListFillsAMissingReminder) {
  // 07:08 UTC: the next full hour is 08:00; a later due day gives 09:00 on that day.
  const std::string a = task({{"title", "a"}, {"list", "next"}});
  ok(update_task(db(), a, {{"list", "reminders"}}));
  EXPECT_EQ(task_field(a, "reminder_at"), "2026-03-05T08:00");

  const std::string b =
      task({{"title", "b"}, {"list", "next"}, {"due", "2026-03-08"}, {"reminder_at", " \t"}});
  // A reminder made of blanks counts as missing. The due day, 8 March, lies after today, so the
  // time is 09:00 on that day and not the next full hour.
  ok(update_task(db(), b, {{"list", "reminders"}}));
  EXPECT_EQ(task_field(b, "reminder_at"), "2026-03-08T09:00");

  const std::string c =
      task({{"title", "c"}, {"list", "next"}, {"reminder_at", "2026-03-06T18:00"}});
  ok(update_task(db(), c, {{"list", "reminders"}}));
  EXPECT_EQ(task_field(c, "reminder_at"), "2026-03-06T18:00");

  const std::string d = task({{"title", "d"}, {"list", "next"}});
  // A null given for the reminder is respected and not filled, unlike a reminder that the edit
  // leaves out.
  ok(update_task(db(), d, {{"list", "reminders"}, {"reminder_at", nullptr}}));
  EXPECT_EQ(task_field(d, "reminder_at"), nullptr);
}

// Tests how an edit of later on one project task changes the flag of its mates. A value of 0 marks
// a next action, and the sort values decide which mate is picked.
class NextActionTest : public UpdateTaskTest {
 protected:
  std::string house_ = project({{"title", "House"}});
  // Project tasks in sort order; all later = 1 unless set.
  std::string in_house(const char* title, double sort, int later = 1) {
    return task({{"title", title},
                 {"list", "next"},
                 {"project_id", house_},
                 {"sort", sort},
                 {"later", later}});
  }
  // Gives one digit per id in the order passed: 001 means that the first two are next actions and
  // the third is later.
  std::string later_flags(std::initializer_list<std::string> ids) {
    std::string out;
    for (const auto& id : ids) out += json_compact(task_field(id, "later"));
    return out;
  }
};

TEST_F(NextActionTest, MarkingANextActionKeepsTheMateThatWasShownFirst) {
  const std::string first = in_house("first", 1);
  const std::string second = in_house("second", 2);
  const std::string third = in_house("third", 3);
  // The flags start as 111, and first is shown merely by its place. With second alone at 0 it
  // would drop out of view, so the edit sets first to 0 as well.
  ok(update_task(db(), second, {{"later", 0}}));
  EXPECT_EQ(later_flags({first, second, third}), "001");
  EXPECT_EQ(last_label(), "Next action: \"second\"");
}

TEST_F(NextActionTest, MarkingTheShownTaskLaterBringsUpTheNextCandidate) {
  const std::string first = in_house("first", 1, 0);
  const std::string second = in_house("second", 2);
  const std::string third = in_house("third", 3);
  // No other task is at 0, so the next candidate, second, takes over: flags 011 become 101.
  ok(update_task(db(), first, {{"later", true}}));
  EXPECT_EQ(later_flags({first, second, third}), "101");

  // A dated task is always shown: marked later, it hands over to the candidate after it in
  // project order, and when it is the last, to the first.
  const std::string middle = task({{"title", "middle"},
                                   {"list", "next"},
                                   {"project_id", house_},
                                   {"sort", 2.5},
                                   {"due", "2026-03-20"},
                                   {"later", 0}});
  // second is already at 0, yet middle, at sort 2.5, still hands over to third at 3.
  ok(update_task(db(), middle, {{"later", 1}}));
  EXPECT_EQ(later_flags({first, second, third, middle}), "1001");
  const std::string last = task({{"title", "last"},
                                 {"list", "next"},
                                 {"project_id", house_},
                                 {"sort", 9.0},
                                 {"due", "2026-03-20"},
                                 {"later", 0}});
  // Nothing follows sort 9.0, so the choice wraps around to the front and first goes to 0.
  ok(update_task(db(), last, {{"later", 1}}));
  EXPECT_EQ(later_flags({first, second, third, middle, last}), "00011");

  // With another next action in the project nothing else changes.
  ok(update_task(db(), second, {{"later", 1}}));
  EXPECT_EQ(later_flags({first, second, third, middle, last}), "01011");
}

TEST_F(NextActionTest, CandidatesAreOpenUndatedAndStarted) {
  const std::string first = in_house("first", 1, 0);
  const std::string dated = task({{"title", "dated"},
                                  {"list", "next"},
                                  {"project_id", house_},
                                  {"sort", 2.0},
                                  {"due", "2026-03-09"}});
  const std::string deferred = task({{"title", "deferred"},
                                     {"list", "next"},
                                     {"project_id", house_},
                                     {"sort", 3.0},
                                     {"defer_until", "2999-01-01"}});
  const std::string someday =
      task({{"title", "someday"}, {"list", "someday"}, {"project_id", house_}, {"sort", 4.0}});
  // in_house puts the task on list next. The list is then set directly, because update_task would
  // take an Inbox task out of the project.
  const std::string inbox_mate = in_house("inbox", 5);
  set(EntityKind::Task, inbox_mate, "list", "inbox");
  // The choice passes over dated for its due date, deferred for its start in 2999 and someday for
  // its list. The Inbox mate is undated and not deferred, so it gets later = 0 although it comes
  // last.
  ok(update_task(db(), first, {{"later", 1}}));
  EXPECT_EQ(later_flags({first, dated, deferred, someday, inbox_mate}), "11110");
}

}  // namespace
}  // namespace brindo::testing
