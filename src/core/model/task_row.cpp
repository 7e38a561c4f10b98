#include "core/model/task_row.h"

#include <utility>

#include "core/recur/repeat_words.h"

namespace brindo {

bool read_flag(const Statement& s, int col) {
  return s.column_type(col) == SqlType::Integer && sqlite3_column_int64(s.handle(), col) != 0;
}

namespace {

// Builds a JSON object key by key without the ordered map's search for an earlier equal key,
// which would cost a compare per key already added: the caller adds each key once. A list of a
// few thousand rows spends most of its time here otherwise.
class ObjectWriter {
 public:
  explicit ObjectWriter(std::size_t keys) : out_(Json::object()) { fields().reserve(keys); }
  template <class T>
  void add(const char* key, T&& value) {
    fields().emplace_back(key, Json(std::forward<T>(value)));
  }
  Json take() { return std::move(out_); }

 private:
  Json::object_t::Container& fields() { return out_.get_ref<Json::object_t&>(); }
  Json out_;
};

// The text as a JSON string, moved out of a row that is given up; null when absent.
template <class Text>
Json text_or_null(Text&& text) {
  return text ? Json(*std::forward<Text>(text)) : Json(nullptr);
}

// One row's object; a row given up (an rvalue) has its texts moved rather than copied.
template <class Row>
Json write_task_row(Row&& row) {
  ObjectWriter j(25);
  j.add("id", std::forward<Row>(row).id);
  j.add("title", std::forward<Row>(row).title);
  j.add("list", row.list.name());
  j.add("status", std::forward<Row>(row).status);
  j.add("area_id", text_or_null(std::forward<Row>(row).area_id));
  j.add("area", text_or_null(std::forward<Row>(row).area));
  j.add("project_id", text_or_null(std::forward<Row>(row).project_id));
  j.add("project", text_or_null(std::forward<Row>(row).project));
  j.add("due", text_or_null(std::forward<Row>(row).due));
  j.add("defer_until", text_or_null(std::forward<Row>(row).defer_until));
  j.add("my_day", text_or_null(std::forward<Row>(row).my_day));
  j.add("waiting_for", text_or_null(std::forward<Row>(row).waiting_for));
  j.add("important", std::forward<Row>(row).important);
  j.add("repeats", text_or_null(std::forward<Row>(row).repeats));
  j.add("contexts", std::forward<Row>(row).contexts);
  j.add("has_notes", std::forward<Row>(row).has_notes);
  j.add("steps_total", std::forward<Row>(row).steps_total);
  j.add("steps_done", std::forward<Row>(row).steps_done);
  j.add("completed_at", text_or_null(std::forward<Row>(row).completed_at));
  j.add("created_at", std::forward<Row>(row).created_at);
  j.add("reminder_at", text_or_null(std::forward<Row>(row).reminder_at));
  j.add("later", std::forward<Row>(row).later);
  j.add("up", std::forward<Row>(row).up);
  j.add("urgent", std::forward<Row>(row).urgent);
  j.add("assignee", text_or_null(std::forward<Row>(row).assignee));
  return j.take();
}

}  // namespace

Json to_json(const TaskRow& row) { return write_task_row(row); }

Json to_json(TaskRow&& row) { return write_task_row(std::move(row)); }

namespace {

std::string task_row_columns(std::string_view up) {
  std::string s;
  s += "SELECT t.id, t.title, t.list, t.status,\n";
  s += std::string(kTaskArea) + ", a.title, t.project_id, p.title,\n";
  s += "t.due, t.defer_until, t.my_day,\n";
  s += "COALESCE(CASE WHEN (t.assignee IS NOT NULL AND t.assignee <> '' AND t.assignee <> "
       "COALESCE((SELECT value FROM meta WHERE key = 'person'), '')) THEN (SELECT m.name FROM "
       "members m WHERE m.id = t.project_id || ':' || t.assignee AND m.deleted = 0) END, "
       "t.waiting_for),\n";
  s += "t.important, t.recurrence,\n";
  s += "(SELECT group_concat(c.name, ' ') FROM task_contexts tc JOIN contexts c ON c.id = "
       "tc.context_id\nWHERE tc.task_id = t.id AND tc.deleted = 0 AND c.deleted = 0),\n";
  s += "t.notes <> '',\n";
  // The steps counted in one look at the task's steps: the total times 2^32 plus those done,
  // split by read_task_row; the next column is left NULL so that the others keep their places.
  s += "(SELECT (count(*) << 32) + count(CASE WHEN s.done = 1 THEN 1 END) FROM steps s WHERE "
       "s.task_id = t.id AND s.deleted = 0), NULL,\n";
  s += "t.completed_at, t.created_at, t.reminder_at, t.later,\n";
  s += "(CASE WHEN " + std::string(up) + " THEN 1 ELSE 0 END),\n";
  s += "t.urgent, t.assignee\n";
  return s;
}

}  // namespace

const std::string& task_row_select() {
  static const std::string text = task_row_columns(kUpRule) + std::string(kTaskRowFrom);
  return text;
}

const std::string& next_first_with() {
  static const std::string text = [] {
    const std::string candidates =
        "FROM tasks o INDEXED BY tasks_next_first\n"
        "WHERE o.project_id = d.project_id AND o.id IS NOT NULL AND o.deleted = 0 AND o.status = "
        "'open'\n"
        "AND (o.list = 'next' OR o.list = 'inbox') AND o.due IS NULL\n"
        "AND (o.defer_until IS NULL OR o.defer_until <= date('now', 'localtime'))";
    // The index is in (sort, created_at, id) order within a project: the LIMIT 1 reads the
    // first candidate, whose row then gives its id, sort and created_at.
    return "WITH next_first AS MATERIALIZED (SELECT c.project_id, c.marked, f.id, f.sort, "
           "f.created_at\nFROM (SELECT d.project_id,\nEXISTS (SELECT 1 " +
           candidates + " AND o.later = 0) AS marked,\n(SELECT o.rowid " + candidates +
           "\nORDER BY o.sort, o.created_at, o.id LIMIT 1) AS first_rowid\n"
           "FROM (SELECT DISTINCT o.project_id FROM tasks o INDEXED BY tasks_next_first\n"
           "WHERE o.project_id IS NOT NULL AND o.deleted = 0 AND o.status = 'open' AND o.due IS "
           "NULL) d) c\nLEFT JOIN tasks f ON f.rowid = c.first_rowid)\n";
  }();
  return text;
}

const std::string& task_row_select_by_first() {
  static const std::string text = next_first_with() + task_row_columns(kUpByFirst) +
                                  std::string(kTaskRowFrom) + "\n" + std::string(kNextFirstJoin);
  return text;
}

std::string apply_effective_list(std::string_view sql) {
  static constexpr std::string_view kT = "t.list";
  static constexpr std::string_view kO = "o.list";
  std::string out;
  out.reserve(sql.size() + 512);
  std::size_t i = 0;
  while (i < sql.size()) {
    const std::string_view rest = sql.substr(i);
    if (rest.starts_with(kT)) {
      out += kEffectiveListT;
      i += kT.size();
    } else if (rest.starts_with(kO)) {
      out += kEffectiveListO;
      i += kO.size();
    } else {
      out += sql[i++];
    }
  }
  return out;
}

std::vector<std::string> split_context_names(std::string_view joined) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const auto blank = joined.find(' ', start);
    if (blank == std::string_view::npos) {
      out.emplace_back(joined.substr(start));
      return out;
    }
    out.emplace_back(joined.substr(start, blank - start));
    start = blank + 1;
  }
}

std::optional<Recurrence> parse_stored_recurrence(std::string_view stored_rule) {
  auto rule = parse_recurrence_json(stored_rule);
  if (!rule) return std::nullopt;
  return std::move(*rule);
}

std::string repeats_text(const Recurrence& rule) { return recurrence_text(rule); }

Result<TaskRow> read_task_row(const Statement& s) {
  using Text = std::optional<std::string>;
  TaskRow r;
  r.id = BRINDO_TRY(s.get<std::string>(0));
  r.title = BRINDO_TRY(s.get<std::string>(1));
  r.list = StoredList::from_name(BRINDO_TRY(s.get<std::string>(2)));
  r.status = BRINDO_TRY(s.get<std::string>(3));
  r.area_id = BRINDO_TRY(s.get<Text>(4));
  r.area = BRINDO_TRY(s.get<Text>(5));
  r.project_id = BRINDO_TRY(s.get<Text>(6));
  r.project = BRINDO_TRY(s.get<Text>(7));
  r.due = BRINDO_TRY(s.get<Text>(8));
  r.defer_until = BRINDO_TRY(s.get<Text>(9));
  r.my_day = BRINDO_TRY(s.get<Text>(10));
  r.waiting_for = BRINDO_TRY(s.get<Text>(11));
  r.important = read_flag(s, 12);
  if (auto text = BRINDO_TRY(s.get<Text>(13)))
    if (auto rule = parse_stored_recurrence(*text)) r.repeats = repeats_text(*rule);
  if (auto names = BRINDO_TRY(s.get<Text>(14))) r.contexts = split_context_names(*names);
  r.has_notes = BRINDO_TRY(s.get<bool>(15));
  const auto steps = BRINDO_TRY(s.get<std::int64_t>(16));
  r.steps_total = steps >> 32;
  r.steps_done = steps & 0xFFFFFFFF;
  r.completed_at = BRINDO_TRY(s.get<Text>(18));
  r.created_at = BRINDO_TRY(s.get<std::string>(19));
  r.reminder_at = BRINDO_TRY(s.get<Text>(20));
  r.later = read_flag(s, 21);
  r.up = BRINDO_TRY(s.get<bool>(22));
  r.urgent = read_flag(s, 23);
  r.assignee = BRINDO_TRY(s.get<Text>(24));
  if (r.assignee && r.assignee->empty()) r.assignee.reset();
  return r;
}

Result<std::vector<TaskRow>> collect_task_rows(Statement& s, SqlArgs args) {
  // Reserved room costs address space only until rows are written into it, and growing a
  // vector of several thousand rows step by step moved every row and touched fresh pages again
  // at each step (most of the time of a large list).
  constexpr std::size_t kReservedRows = 8192;
  return query_rows(s, args, read_task_row, kReservedRows);
}

}  // namespace brindo
