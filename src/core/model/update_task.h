#pragma once
// Editing a task: any of its sixteen editable fields in one transaction of kind do, with the
// follow-on rules that keep its placement consistent:
//   - a task put into a project loses its own area and leaves the Inbox for Next Actions; a
//     task given an area leaves its project; a task taken out of a project keeps the
//     project's area (task_project_and_area);
//   - an Inbox task keeps no project, unless the edit sets one;
//   - a task put into Reminders gets the default reminder when it has none;
//   - a task given a repeat rule gets a due date (today) when it has none and leaves the
//     Inbox;
//   - moving the due date moves the reminder by the same number of days and the day (and
//     month) of an absolute monthly (yearly) rule; clearing it drops the rule;
//   - marking a task a next action keeps its project mates that were shown only because they
//     came first; marking it later brings up the next candidate (bring_up_next_action).

#include <string_view>

#include "core/base/error.h"
#include "core/model/field_changes.h"
#include "core/store/store.h"

namespace brindo {

// Applies `changes` to the task `task_id`; the checks and writes walk the keys in ascending
// byte order. Editable fields and the values they take:
//   area_id, defer_until, due, my_day, project_id, reminder_at, waiting_for: text or null;
//   recurrence: null or the JSON text of a repeat rule; list: the stored name of one of
//   the five lists (task_list.h); notes, title: text (written as given, empty included);
//   important, later, urgent: true, false, 0 or 1; sort: a number; assignee: null or text of
//   at most 16 hexadecimal digits.
// Empty text is written as null, except for title and notes.
//
// Errors, all before anything is written: "task field <key> is not editable" (the first such
// key); "task field <key> needs ..." for a value of the wrong type; "unknown list <text>";
// the JSON reader's message for a rule that does not read; "bad assignee"; "Query returned no
// rows" for a missing task; "date out of range" when the reminder would move outside years
// 1..9999. A database error rolls the whole edit back.
//
// The undo label names the task by its title before the edit: with exactly one field it says
// what changed (Rename "<title>", Move "<title>" to Next Actions, Star "<title>", ...), with
// none or several it is Edit "<title>".
[[nodiscard]] Status update_task(Store& store, std::string_view task_id,
                                 const FieldChanges& changes);

}  // namespace brindo
