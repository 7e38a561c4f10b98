#pragma once
// Helpers that the conversions between tasks, steps and projects share: carrying a task's
// context tags over to new tasks, and adding a block of text to the end of a task's notes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.h"

#include "core/base/error.h"
#include "core/store/sqlite.h"
#include "core/store/txn.h"

namespace brindo {

// The context ids of the task's live links, in the order SQLite returns them. A deleted
// context whose link is still live is among them.
[[nodiscard]] Result<std::vector<std::string>> live_context_ids(Connection& conn,
                                                                std::string_view task_id);

// Tags `task_id` with every context of `context_ids`, in order: each link row is created (or
// revived) under its composed id with the fields task_id and context_id.
[[nodiscard]] Status tag_with_contexts(Txn& txn, std::string_view task_id,
                                       const std::vector<std::string>& context_ids);

// `text` without Unicode White_Space at its end.
std::string_view trim_end_white_space(std::string_view text);

// `notes` without white space at the end, then two line feeds when that is not empty, then
// `block`.
std::string append_notes_block(std::string_view notes, std::string_view block);

// A block for a task's notes: "<title>:" and then each line after a line feed; nullopt when
// there are no lines.
std::optional<std::string> titled_block(std::string_view title,
                                        const std::vector<std::string>& lines);

}  // namespace brindo
