#include "core/model/target.h"

#include <array>
#include <utility>

namespace brindo {

namespace {

constexpr std::array<std::pair<TargetKind, std::string_view>, 9> kTargetNames = {{
    {TargetKind::Inbox, "inbox"},
    {TargetKind::Next, "next"},
    {TargetKind::Waiting, "waiting"},
    {TargetKind::Someday, "someday"},
    {TargetKind::Reminders, "reminders"},
    {TargetKind::Today, "today"},
    {TargetKind::Project, "project"},
    {TargetKind::Area, "area"},
    {TargetKind::Context, "context"},
}};

}  // namespace

std::string_view target_kind_name(TargetKind kind) {
  for (const auto& [k, name] : kTargetNames)
    if (k == kind) return name;
  return {};
}

std::optional<TargetKind> target_kind_from_name(std::string_view name) {
  for (const auto& [k, n] : kTargetNames)
    if (n == name) return k;
  return std::nullopt;
}

bool target_has_id(TargetKind kind) {
  return kind == TargetKind::Project || kind == TargetKind::Area || kind == TargetKind::Context;
}

bool target_is_list(TargetKind kind) {
  switch (kind) {
    case TargetKind::Inbox:
    case TargetKind::Next:
    case TargetKind::Waiting:
    case TargetKind::Someday:
    case TargetKind::Reminders:
      return true;
    default:
      return false;
  }
}

}  // namespace brindo
