#pragma once
// Where move_task puts a task: one of the five lists, Today, a project, an area or a context.
// The last three carry the id of the item; the ids are not looked up.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/model/task_list.h"

namespace brindo {

enum class TargetKind {
  Inbox,
  Next,
  Waiting,
  Someday,
  Reminders,
  Today,
  Project,
  Area,
  Context,
};

struct Target {
  TargetKind kind = TargetKind::Inbox;
  // The project, area or context id; empty for the other kinds.
  std::string id;

  static Target of(TargetKind kind) { return Target{kind, {}}; }
  static Target project(std::string id) { return Target{TargetKind::Project, std::move(id)}; }
  static Target area(std::string id) { return Target{TargetKind::Area, std::move(id)}; }
  static Target context(std::string id) { return Target{TargetKind::Context, std::move(id)}; }

  friend bool operator==(const Target&, const Target&) = default;
};

// The kind's name as callers spell it, in lower case: the list's stored name for the five
// lists (task_list.h), then today, project, area, context.
std::string_view target_kind_name(TargetKind kind);

// The kind of an exact, case-sensitive name from the list above; nullopt for any other text.
std::optional<TargetKind> target_kind_from_name(std::string_view name);

// True for the kinds that carry an id (project, area, context).
bool target_has_id(TargetKind kind);

// The list of a list kind; nullopt for the others.
std::optional<TaskList> target_list(TargetKind kind);

}  // namespace brindo
