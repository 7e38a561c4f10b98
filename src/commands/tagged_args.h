#pragma once
// Readers of the structured command arguments, pure parsing on nodes of the strict JSON reader
// (for a call's arguments: position-less nodes, so errors are the reason alone):
//
// View and Target, an adjacently tagged kind: the object {"kind": k} or {"kind": k, "id": x}
// (other members ignored), or the array [k, x]. A kind that carries a text needs "id" as a
// string; one that carries nothing takes "id" absent or null. Kind names are exact, lower case.
//
// Placement: an object of five optional strings (list, project_id, area_id, context_id,
// my_day; other members ignored), or an array of exactly those five, each a string or null.
//
// SeenOccurrence: an object whose optional `due` is a string, or null for no due date.
//
// RemindersShow: an object of three optional flags (today, scheduled, calendar; absent is
// false), or an array of up to three flags in that order.
//
// Error texts name what was found and what was expected, in the JSON reader's words:
//   "invalid type: string \"x\", expected adjacently tagged enum View"
//   "unknown variant `overdue`, expected one of `inbox`, `today`, ..."
//   "missing field `id`", "invalid length 1, expected adjacently tagged enum View"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/base/json_reader.h"
#include "core/model/complete.h"
#include "core/model/placement.h"
#include "core/model/target.h"
#include "core/model/view.h"
#include "core/recur/reminders_show.h"

namespace brindo {

struct TaggedKind {
  std::string_view name;
  bool carries_text;
};

// A decoded View or Target: the index of its kind in the kind table and its text (empty for a
// kind that carries none).
struct TaggedArg {
  std::size_t kind = 0;
  std::string text;

  friend bool operator==(const TaggedArg&, const TaggedArg&) = default;
};

// The view kinds in declared order, which is ViewKind's order.
inline constexpr std::array<TaggedKind, 13> kViewArgKinds = {{
    {"inbox", false},
    {"today", false},
    {"next", false},
    {"waiting", false},
    {"scheduled", false},
    {"someday", false},
    {"reminders", false},
    {"starred", false},
    {"logbook", false},
    {"context", true},
    {"area", true},
    {"project", true},
    {"search", true},
}};

// The target kinds in declared order, which is TargetKind's order.
inline constexpr std::array<TaggedKind, 9> kTargetArgKinds = {{
    {"inbox", false},
    {"next", false},
    {"waiting", false},
    {"someday", false},
    {"reminders", false},
    {"today", false},
    {"project", true},
    {"area", true},
    {"context", true},
}};

// Reads an adjacently tagged value whose type is called `type_name` ("View").
[[nodiscard]] Result<TaggedArg> decode_tagged_arg(const JsonNode& node, std::string_view type_name,
                                                  std::span<const TaggedKind> kinds);

[[nodiscard]] Result<View> decode_view_arg(const JsonNode& node);
[[nodiscard]] Result<Target> decode_target_arg(const JsonNode& node);

[[nodiscard]] Result<Placement> decode_placement_arg(const JsonNode& node);

[[nodiscard]] Result<SeenOccurrence> decode_occurrence_arg(const JsonNode& node);

[[nodiscard]] Result<RemindersShow> decode_reminders_show_arg(const JsonNode& node);

}  // namespace brindo
