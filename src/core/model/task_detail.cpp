/*
 * Gathers one task and its related rows into a single structure and turns that structure into
 * JSON. task_detail runs a series of separate queries, starting with the task's own row, so an
 * unknown id fails before the others run. Each later query fills its own part of the result, and
 * the first error ends the call without a partial result. The to_json functions nest: the one for
 * the whole task calls those for its parts.
 */
#include "core/model/task_detail.h"

namespace brindo {

namespace {

using Text = std::optional<std::string>;

}  // namespace

Json to_json(const StepInfo& step) {
  Json j = Json::object();
  j["id"] = step.id;
  j["title"] = step.title;
  j["done"] = step.done;
  j["created_at"] = step.created_at;
  return j;
}

Json to_json(const CompletionInfo& c) {
  Json j = Json::object();
  j["completed_at"] = optional_json(c.completed_at);
  j["due"] = optional_json(c.due);
  return j;
}

Json to_json(const TaskDetail& d) {
  Json j = Json::object();
  j["row"] = to_json(d.row);
  j["notes"] = d.notes;
  j["reminder_at"] = optional_json(d.reminder_at);
  // The key is written even without a rule, with null as its value, so readers find the same keys
  // for every task.
  j["recurrence"] = d.recurrence ? recurrence_to_json_value(*d.recurrence) : Json(nullptr);
  j["context_ids"] = d.context_ids;
  j["steps"] = Json::array();
  for (auto& s : d.steps) j["steps"].push_back(to_json(s));
  j["history"] = Json::array();
  for (auto& c : d.history) j["history"].push_back(to_json(c));
  // May be larger than the history array: a task with 45 live completions gives 30 entries and a
  // total of 45.
  j["history_total"] = d.history_total;
  j["created_at"] = d.created_at;
  j["attachments"] = Json::array();
  for (auto& a : d.attachments) j["attachments"].push_back(to_json(a));
  return j;
}

Result<TaskDetail> task_detail(Store& store, std::string_view id) {
  auto& conn = store.conn;
  TaskDetail d;
  {
    // Each block keeps its cached statement in scope only for its own read.
    auto stmt = BRINDO_TRY(
        conn.prepare_cached(apply_effective_list(task_row_select() + " WHERE t.id = ?1")));
    d.row = BRINDO_TRY(query_row(*stmt, {id}, read_task_row));
  }
  // Holds the raw text until the queries below are done; it is parsed near the end.
  Text rule;
  {
    auto stmt = BRINDO_TRY(conn.prepare_cached(
        "SELECT notes, reminder_at, recurrence, created_at FROM tasks WHERE id = ?1"));
    // The callback stores the columns through its captures, so the returned true carries no
    // meaning and only satisfies the row reader's need for a value.
    BRINDO_TRY(query_row(*stmt, {id}, [&](const Statement& s) -> Result<bool> {
      d.notes = BRINDO_TRY(s.get<std::string>(0));
      d.reminder_at = BRINDO_TRY(s.get<Text>(1));
      rule = BRINDO_TRY(s.get<Text>(2));
      d.created_at = BRINDO_TRY(s.get<std::string>(3));
      return true;
    }));
  }
  {
    auto stmt = BRINDO_TRY(conn.prepare_cached(
        "SELECT context_id FROM task_contexts WHERE task_id = ?1 AND deleted = 0"));
    d.context_ids = BRINDO_TRY(
        query_rows(*stmt, {id}, [](const Statement& s) { return s.get<std::string>(0); }));
  }
  {
    auto stmt = BRINDO_TRY(conn.prepare_cached(
        "SELECT id, title, done, created_at FROM steps WHERE task_id = ?1 AND deleted = 0 ORDER "
        "BY sort, created_at"));
    d.steps = BRINDO_TRY(query_rows(*stmt, {id}, [](const Statement& s) -> Result<StepInfo> {
      StepInfo step;
      step.id = BRINDO_TRY(s.get<std::string>(0));
      step.title = BRINDO_TRY(s.get<std::string>(1));
      // Read without BRINDO_TRY, unlike its neighbours, so an odd value in done reads as a flag
      // and does not fail the whole task.
      step.done = read_flag(s, 2);
      step.created_at = BRINDO_TRY(s.get<std::string>(3));
      return step;
    }));
  }
  {
    // Descending order has to go with the limit, so that the rows cut off are the oldest ones.
    auto stmt = BRINDO_TRY(conn.prepare_cached(
        "SELECT completed_at, due FROM completions WHERE task_id = ?1 AND deleted = 0 ORDER BY "
        "completed_at DESC LIMIT 30"));
    d.history =
        BRINDO_TRY(query_rows(*stmt, {id}, [](const Statement& s) -> Result<CompletionInfo> {
          return CompletionInfo{BRINDO_TRY(s.get<Text>(0)), BRINDO_TRY(s.get<Text>(1))};
        }));
  }
  // Counted by a query of its own because the size of history stops at the limit of 30. Its filter
  // must stay the same as above for the two to agree.
  d.history_total = BRINDO_TRY(conn.query_value<std::int64_t>(
      "SELECT count(*) FROM completions WHERE task_id = ?1 AND deleted = 0", {id}));
  // A rule that cannot be parsed leaves recurrence empty, so the task can still be opened.
  if (rule) d.recurrence = parse_stored_recurrence(*rule);
  d.attachments = BRINDO_TRY(list_attachments(store, id));
  return d;
}

}  // namespace brindo
