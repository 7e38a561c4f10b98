/*
 * Translates between target kinds, their names and task lists, using two constant tables. List
 * kinds take their names from the task list module, so those names are spelled in one place, and
 * the other kinds have their own table here. Both directions of the name lookup try the lists
 * first.
 */
#include "core/model/target.h"

#include <array>
#include <utility>

namespace brindo {

namespace {

// The kinds that are not lists; a list's kind is named after its list.
constexpr std::array<std::pair<TargetKind, std::string_view>, 4> kOtherTargetNames = {{
    {TargetKind::Today, "today"},
    {TargetKind::Project, "project"},
    {TargetKind::Area, "area"},
    {TargetKind::Context, "context"},
}};

// A new list kind needs a row here, or target_list treats it as a kind without a list.
constexpr std::array<std::pair<TargetKind, TaskList>, 5> kListTargets = {{
    {TargetKind::Inbox, TaskList::Inbox},
    {TargetKind::Next, TaskList::Next},
    {TargetKind::Waiting, TaskList::Waiting},
    {TargetKind::Someday, TaskList::Someday},
    {TargetKind::Reminders, TaskList::Reminders},
}};

}  // namespace

std::optional<TaskList> target_list(TargetKind kind) {
  for (const auto& [k, list] : kListTargets)
    if (k == kind) return list;
  return std::nullopt;
}

std::string_view target_kind_name(TargetKind kind) {
  if (auto list = target_list(kind)) return task_list_name(*list);
  for (const auto& [k, name] : kOtherTargetNames)
    if (k == kind) return name;
  // Reached only by a kind that is in neither table; the caller gets an empty name.
  return {};
}

std::optional<TargetKind> target_kind_from_name(std::string_view name) {
  if (auto list = parse_task_list(name)) {
    for (const auto& [kind, l] : kListTargets)
      if (l == *list) return kind;
  }
  for (const auto& [k, n] : kOtherTargetNames)
    if (n == name) return k;
  return std::nullopt;
}

bool target_has_id(TargetKind kind) {
  return kind == TargetKind::Project || kind == TargetKind::Area || kind == TargetKind::Context;
}

}  // namespace brindo
