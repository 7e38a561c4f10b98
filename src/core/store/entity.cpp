/*
 * Answers questions about the record kinds from one constant table, indexed by the enum's number,
 * that ties each kind to its name, its SQL table and its field list. Name lookup and field checks
 * read that table. Privacy is decided apart from it, by a switch with two short lists for projects
 * and tasks. All of it is static data, so the returned views and spans stay valid for the whole
 * run.
 */
#include "core/store/entity.h"

#include <algorithm>
#include <string>

namespace brindo {
namespace {

using namespace std::string_view_literals;

struct KindInfo {
  std::string_view name;
  std::string_view table;
  std::span<const std::string_view> fields;
};

// A name in these arrays passes check_field and may then stand in SQL text, so each must be a real
// column of its table.
constexpr std::string_view kAreaFields[] = {"title"sv, "sort"sv, "icon"sv, "created_at"sv,
                                            "deleted"sv};
constexpr std::string_view kProjectFields[] = {
    "title"sv, "notes"sv,        "area_id"sv, "status"sv,     "due"sv,
    "sort"sv,  "completed_at"sv, "icon"sv,    "created_at"sv, "deleted"sv};
constexpr std::string_view kTaskFields[] = {
    "title"sv,  "notes"sv,       "list"sv,        "project_id"sv,    "area_id"sv, "waiting_for"sv,
    "due"sv,    "defer_until"sv, "reminder_at"sv, "reminder_seen"sv, "later"sv,   "important"sv,
    "urgent"sv, "assignee"sv,    "my_day"sv,      "recurrence"sv,    "status"sv,  "completed_at"sv,
    "sort"sv,   "today_sort"sv,  "created_at"sv,  "deleted"sv};
constexpr std::string_view kStepFields[] = {"task_id"sv, "title"sv,      "done"sv,   "done_at"sv,
                                            "sort"sv,    "created_at"sv, "deleted"sv};
constexpr std::string_view kContextFields[] = {"name"sv, "sort"sv, "icon"sv, "created_at"sv,
                                               "deleted"sv};
constexpr std::string_view kTaskContextFields[] = {"task_id"sv, "context_id"sv, "created_at"sv,
                                                   "deleted"sv};
constexpr std::string_view kCompletionFields[] = {"task_id"sv, "completed_at"sv, "due"sv,
                                                  "created_at"sv, "deleted"sv};
constexpr std::string_view kAttachmentFields[] = {"task_id"sv, "name"sv,       "path"sv,
                                                  "size"sv,    "created_at"sv, "deleted"sv};
constexpr std::string_view kSettingFields[] = {"value"sv, "created_at"sv, "deleted"sv};
constexpr std::string_view kShareFields[] = {"project_id"sv, "space_key"sv,  "url"sv,    "owner"sv,
                                             "state"sv,      "created_at"sv, "deleted"sv};
constexpr std::string_view kMemberFields[] = {"project_id"sv, "person"sv, "name"sv, "created_at"sv,
                                              "deleted"sv};

// Rows stand in the order of EntityKind's numbers, because info uses the enum value as the index:
// Step is 3, so the fourth row must be the step's. A row out of place would silently give one kind
// another's table and fields.
constexpr KindInfo kKinds[] = {
    {"area", "areas", kAreaFields},
    {"project", "projects", kProjectFields},
    {"task", "tasks", kTaskFields},
    {"step", "steps", kStepFields},
    {"context", "contexts", kContextFields},
    {"task_context", "task_contexts", kTaskContextFields},
    {"completion", "completions", kCompletionFields},
    {"attachment", "attachments", kAttachmentFields},
    {"setting", "settings", kSettingFields},
    {"share", "shares", kShareFields},
    {"member", "members", kMemberFields},
};

// There is no range check, so the kind must be one of the enumerators; a number cast from
// elsewhere could read past the table.
const KindInfo& info(EntityKind kind) { return kKinds[static_cast<int>(kind)]; }

// These names must match the field arrays above exactly: a misspelt one would match nothing, and
// its field would count as not private.
constexpr std::string_view kPrivateProjectFields[] = {"sort"sv, "area_id"sv};
constexpr std::string_view kPrivateTaskFields[] = {
    "my_day"sv, "area_id"sv, "important"sv, "today_sort"sv, "reminder_at"sv, "reminder_seen"sv};

bool contains(std::span<const std::string_view> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::string_view entity_name(EntityKind kind) { return info(kind).name; }
std::string_view entity_table(EntityKind kind) { return info(kind).table; }
std::span<const std::string_view> entity_fields(EntityKind kind) { return info(kind).fields; }

bool is_task_child(EntityKind kind) {
  return std::find(kTaskChildKinds.begin(), kTaskChildKinds.end(), kind) != kTaskChildKinds.end();
}

Result<EntityKind> parse_entity(std::string_view name) {
  // Only the singular name matches: "task_context" gives TaskContext, while the table name
  // "task_contexts" fails.
  for (const EntityKind kind : kAllEntityKinds)
    if (entity_name(kind) == name) return kind;
  return fail("unknown entity " + std::string(name));
}

Status check_field(EntityKind kind, std::string_view field) {
  if (contains(entity_fields(kind), field)) return {};
  return fail(std::string(entity_name(kind)) + " has no field " + std::string(field));
}

bool is_private_field(EntityKind kind, std::string_view field) {
  switch (kind) {
    case EntityKind::Area:
    case EntityKind::Context:
    case EntityKind::TaskContext:
    case EntityKind::Setting:
    case EntityKind::Share:
      return true;
    case EntityKind::Project:
      // A name outside the list gives false, even one the kind does not have: "sort" is private
      // for a project, "title" is not.
      return contains(kPrivateProjectFields, field);
    case EntityKind::Task:
      return contains(kPrivateTaskFields, field);
    case EntityKind::Step:
    case EntityKind::Completion:
    case EntityKind::Attachment:
    case EntityKind::Member:
      return false;
  }
  // The switch has no default, so a compiler can warn about a kind left out; only a value outside
  // the enumerators gets here.
  return false;
}

}  // namespace brindo
