/*
 * Reads a task's context ids, writes such ids as tags on a task, and builds notes text out of
 * titled blocks. Tags go into the caller's transaction, which the caller commits.
 */
#include "core/model/conversion_parts.h"

#include "core/base/text.h"
#include "core/model/context_tags.h"
#include "core/store/entity.h"

namespace brindo {

Result<std::vector<std::string>> live_context_ids(Connection& conn, std::string_view task_id) {
  return conn.query_column<std::string>(
      "SELECT context_id FROM task_contexts WHERE task_id = ?1 AND deleted = 0", {task_id});
}

// Unlike set_context, this leaves the task's list as it is, even the Inbox.
Status tag_with_contexts(Txn& txn, std::string_view task_id,
                         const std::vector<std::string>& context_ids) {
  for (const auto& context_id : context_ids) {
    BRINDO_TRY(insert_row_with_id(txn, EntityKind::TaskContext,
                                  task_context_id(task_id, context_id),
                                  {{"task_id", std::string(task_id)}, {"context_id", context_id}}));
  }
  return {};
}

std::string_view trim_end_white_space(std::string_view text) {
  std::size_t end = 0, pos = 0;
  while (pos < text.size()) {
    // end moves past each character that is not white space: "ab  " gives 2, and blanks alone give
    // 0, an empty view.
    if (!is_unicode_white_space(next_code_point(text, pos))) end = pos;
  }
  return text.substr(0, end);
}

std::string append_notes_block(std::string_view notes, std::string_view block) {
  std::string out(trim_end_white_space(notes));
  // Keeps one empty line between old notes and the block; blank notes give the block alone.
  if (!out.empty()) out += "\n\n";
  out += block;
  return out;
}

std::optional<std::string> titled_block(std::string_view title,
                                        const std::vector<std::string>& lines) {
  if (lines.empty()) return std::nullopt;
  std::string block(title);
  block += ":";
  // The newline goes before each line, so the block ends without one: "Steps" with a and b gives
  // "Steps:\na\nb".
  for (const auto& line : lines) block += "\n" + line;
  return block;
}

}  // namespace brindo
