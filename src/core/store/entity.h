#pragma once
// The eleven synced record kinds, their tables and the fields each accepts. The field list is
// the whitelist that guards SQL text: a table name is only ever taken from an EntityKind and a
// field name only after check_field accepted it.

#include <array>
#include <span>
#include <string_view>

#include "core/base/error.h"

namespace brindo {

enum class EntityKind {
  Area = 0,
  Project = 1,
  Task = 2,
  Step = 3,
  Context = 4,
  TaskContext = 5,
  Completion = 6,
  Attachment = 7,
  Setting = 8,
  Share = 9,
  Member = 10,
};

inline constexpr std::array<EntityKind, 11> kAllEntityKinds = {
    EntityKind::Area,    EntityKind::Project,     EntityKind::Task,       EntityKind::Step,
    EntityKind::Context, EntityKind::TaskContext, EntityKind::Completion, EntityKind::Attachment,
    EntityKind::Setting, EntityKind::Share,       EntityKind::Member,
};

// The kinds whose rows hang under a task by their "task_id" and go where it goes.
inline constexpr std::array<EntityKind, 3> kTaskChildKinds = {
    EntityKind::Step,
    EntityKind::Completion,
    EntityKind::Attachment,
};

// Whether rows of the kind are one of kTaskChildKinds.
bool is_task_child(EntityKind kind);

// The kind name used in the log and on the wire ("task_context").
std::string_view entity_name(EntityKind kind);
// The table name, for SQL text only ("task_contexts").
std::string_view entity_table(EntityKind kind);
// Every field the kind accepts: the columns of its table other than `id`.
std::span<const std::string_view> entity_fields(EntityKind kind);

// The kind of an exact, case-sensitive kind name; else "unknown entity <name>".
[[nodiscard]] Result<EntityKind> parse_entity(std::string_view name);

// Succeeds when `field` is one of the kind's fields (exact, case-sensitive; `id` never is);
// else "<kind name> has no field <field>".
[[nodiscard]] Status check_field(EntityKind kind, std::string_view field);

// True when the field never travels into a shared project's space. Does not check that the
// field exists: for area, context, task_context, setting and share every text is private; for
// step, completion, attachment and member none is.
bool is_private_field(EntityKind kind, std::string_view field);

}  // namespace brindo
