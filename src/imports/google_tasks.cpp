/*
 * Turns each list of the export into a SourceList: the list gets a name, its deleted tasks are
 * dropped, the rest are sorted, and each task whose parent is not among them becomes a record with
 * its sub-tasks as checklist. The names taken and the step counter are shared by all lists of one
 * call, while the index from parent to children is built afresh for each list. That index holds
 * pointers and string views into the parsed JSON, so the JSON must stay unchanged while a list is
 * read.
 */
#include "imports/google_tasks.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/base/text.h"
#include "imports/task_record.h"

namespace brindo {
namespace {

constexpr std::size_t kTitleFromNotesLength = 80;

bool is_done(const Json& task) {
  const std::string* status = string_member(task, "status");
  return status && *status == "completed";
}

// The first `bytes` bytes of a string member at least that long, else nothing.
std::optional<std::string> leading_bytes(const Json& task, std::string_view key,
                                         std::size_t bytes) {
  const std::string* text = string_member(task, key);
  if (!text || text->size() < bytes) return std::nullopt;
  return sanitize_utf8(std::string_view(*text).substr(0, bytes));
}

Json date_time(std::string text) {
  Json out = Json::object();
  out["dateTime"] = std::move(text);
  out["timeZone"] = "UTC";
  return out;
}

// The names of the lists read so far, and for each base name the first counter not yet known
// to be taken (names are only ever added, so a counter once found taken stays taken): naming a
// list costs a few look-ups however many lists share its title.
struct ListNames {
  std::unordered_set<std::string> taken;
  std::unordered_map<std::string, int> next_counter;
};

std::string list_name(const Json& list, ListNames& names, GoogleReadCounts& counts) {
  std::string base = trimmed_member(list, "title");
  if (base.empty()) base = "My Tasks";
  std::string name = base;
  ++counts.steps;
  if (names.taken.contains(name)) {
    // For the titles "A", "A", "A (2)", "A" the names become "A", "A (2)", "A (2) (2)", "A (3)".
    // The counter belongs to the base name, and the loop is still needed because another list's
    // own title may already have taken a numbered name.
    int& counter = names.next_counter.try_emplace(base, 2).first->second;
    for (;; ++counter) {
      name = base + " (" + std::to_string(counter) + ")";
      ++counts.steps;
      if (!names.taken.contains(name)) break;
    }
    // Moves past the name about to be inserted, so the next list with this base does not try it
    // again.
    ++counter;
  }
  names.taken.insert(name);
  return name;
}

// Tasks with a position first, by position (a prefix before the longer text); the order of the
// file otherwise.
void sort_by_position(std::vector<const Json*>& tasks) {
  std::ranges::stable_sort(tasks, [](const Json* a, const Json* b) {
    const std::string* pa = string_member(*a, "position");
    const std::string* pb = string_member(*b, "position");
    // Two tasks without a position compare as equal, which keeps the ordering consistent and lets
    // the stable sort leave them in file order.
    if (!pa || !pb) return pa && !pb;
    return *pa < *pb;
  });
}

std::string notes_with_links(const Json& task) {
  std::string notes = trimmed_member(task, "notes");
  const auto links = task.find("links");
  if (links == task.end() || !links->is_array()) return notes;
  for (const Json& link : *links) {
    const std::string* url = string_member(link, "link");
    if (!url || url->empty()) continue;
    const std::string description = trimmed_member(link, "description");
    // A link with a description becomes "description: url", one without it just the url; each goes
    // on a line of its own below the notes.
    const std::string line = description.empty() ? *url : description + ": " + *url;
    if (!notes.empty()) notes += '\n';
    notes += line;
  }
  return notes;
}

std::string title_from_notes(std::string_view notes) {
  std::string_view first = notes.substr(0, notes.find('\n'));
  // Notes with CRLF line ends leave a carriage return on the first line, since the cut is made at
  // the line feed.
  if (first.ends_with('\r')) first.remove_suffix(1);
  return std::string(
      take_code_points(trim_white_space(sanitize_utf8(first)), kTitleFromNotesLength));
}

// The kept tasks by the "parent" text they name, each in the sorted order.
using Children = std::unordered_map<std::string_view, std::vector<const Json*>>;

std::optional<Json> top_level_task(const Json& task, const Children& children,
                                   GoogleReadCounts& counts) {
  const std::string* id_text = string_member(task, "id");
  const std::string id = id_text ? *id_text : std::string();
  Json steps = Json::array();
  // A task without an id cannot be a parent; looking up the empty text would hand it the tasks
  // whose "parent" is empty.
  if (!id.empty()) {
    if (const auto found = children.find(id); found != children.end()) {
      for (const Json* child : found->second) {
        ++counts.steps;
        if (auto step = google_subtask_to_step(*child)) steps.push_back(std::move(*step));
      }
    }
  }
  const std::string notes = notes_with_links(task);
  std::string title = trimmed_member(task, "title");
  // The notes already include the links here, so a task that holds nothing but a link is titled by
  // that link's line.
  if (title.empty()) title = title_from_notes(notes);
  if (title.empty()) {
    if (steps.empty()) return std::nullopt;
    title = "Untitled";
  }
  Json out = Json::object();
  out["id"] = id;
  out["title"] = title;
  out["status"] = is_done(task) ? "completed" : "notStarted";
  out["importance"] = "normal";
  out["body"] = Json::object({{"content", notes}, {"contentType", "text"}});
  out["checklistItems"] = std::move(steps);
  // Only the length is checked, not the form: "2024-05-01T00:00:00.000Z" gives
  // "2024-05-01T00:00:00" as due, and "completed" keeps its first 19 bytes, which drops fractions
  // and zone.
  if (auto due = leading_bytes(task, "due", 10)) out["dueDateTime"] = date_time(*due + "T00:00:00");
  if (auto completed = leading_bytes(task, "completed", 19))
    out["completedDateTime"] = date_time(*completed);
  return out;
}

SourceList read_list(const Json& list, ListNames& names, GoogleReadCounts& counts) {
  SourceList out{.name = list_name(list, names, counts), .tasks = {}};
  const auto items = list.is_object() ? list.find("items") : list.end();
  if (!list.is_object() || items == list.end() || !items->is_array()) return out;

  std::vector<const Json*> kept;
  for (const Json& task : *items) {
    ++counts.steps;
    const auto deleted = task.is_object() ? task.find("deleted") : task.end();
    // Only a boolean true counts as deleted; a missing or mistyped "deleted" keeps the task.
    if (task.is_object() && deleted != task.end() && deleted->is_boolean() && deleted->get<bool>())
      continue;
    kept.push_back(&task);
  }
  sort_by_position(kept);
  std::unordered_set<std::string_view> known_ids;
  Children children;
  // All ids must be gathered before the next loop, because a sub-task can sort ahead of its
  // parent. Filling the children in sorted order also gives each checklist its order.
  for (const Json* task : kept) {
    ++counts.steps;
    if (const std::string* id = string_member(*task, "id")) known_ids.insert(*id);
    if (const std::string* parent = string_member(*task, "parent"))
      children[*parent].push_back(task);
  }

  for (const Json* task : kept) {
    ++counts.steps;
    const std::string* parent = string_member(*task, "parent");
    // A sub-task whose parent was deleted, or is missing from this list, passes this test and
    // becomes a task of its own.
    if (parent && known_ids.contains(*parent)) continue;
    if (auto record = top_level_task(*task, children, counts))
      out.tasks.push_back(std::move(*record));
  }
  return out;
}

}  // namespace

std::optional<Json> google_subtask_to_step(const Json& subtask) {
  std::string title = trimmed_member(subtask, "title");
  if (title.empty()) return std::nullopt;
  const bool done = is_done(subtask);
  Json item = Json::object();
  item["displayName"] = std::move(title);
  item["isChecked"] = done;
  const auto completed = leading_bytes(subtask, "completed", 19);
  // The time needs both a completed status and a long enough "completed" text, so an open sub-task
  // with a leftover time gets null. "2024-05-01T09:30:15.000Z" becomes "2024-05-01T09:30:15Z".
  item["checkedDateTime"] = done && completed ? Json(*completed + "Z") : Json(nullptr);
  return item;
}

Result<std::vector<SourceList>> read_google_tasks_json(const Json& value,
                                                       GoogleReadCounts* counts) {
  const auto lists = value.is_object() ? value.find("items") : value.end();
  if (!value.is_object() || lists == value.end() || !lists->is_array())
    return fail(std::string(kNotGoogleTasksExport));
  // Takes the counts when the caller wants none, so the functions below can count without a null
  // test.
  GoogleReadCounts uncounted;
  GoogleReadCounts& counted = counts != nullptr ? *counts : uncounted;
  ListNames names;
  std::vector<SourceList> out;
  for (const Json& list : *lists) out.push_back(read_list(list, names, counted));
  return out;
}

}  // namespace brindo
