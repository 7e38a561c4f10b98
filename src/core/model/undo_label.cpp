/*
 * Builds the wording of undo labels from stored names and list keys. read_item_name picks the
 * field by kind and reads it, while quoted_label takes the title as given and shortens it itself,
 * so callers pass it whole.
 */
#include "core/model/undo_label.h"
#include "core/model/task_list.h"

#include "core/base/text.h"
#include "core/store/txn.h"

namespace brindo {

Result<std::string> read_text_field(Store& store, EntityKind kind, std::string_view id,
                                    std::string_view field) {
  const Json value = BRINDO_TRY(get_field(store, kind, id, field));
  if (!value.is_string()) return std::string();
  return value.get<std::string>();
}

// Blanks at the ends do not count towards the limit. A trimmed title of 40 code points stays
// whole; one of 41 becomes 40 and three dots.
std::string shorten_title(std::string_view title) {
  const std::string_view trimmed = trim_white_space(title);
  if (code_point_count(trimmed) <= kLabelTitleLength) return std::string(trimmed);
  std::string out(take_code_points(trimmed, kLabelTitleLength));
  out += "...";
  return out;
}

std::string quoted_label(std::string_view words, std::string_view title) {
  std::string label(words);
  label += " \"";
  label += shorten_title(title);
  label += '"';
  return label;
}

std::string_view list_display_name(std::string_view list) {
  const auto known = parse_task_list(list);
  return known ? task_list_title(*known) : "list";
}

std::string_view item_name_field(EntityKind kind) {
  return kind == EntityKind::Context ? "name" : "title";
}

Result<std::string> read_item_name(Store& store, EntityKind kind, std::string_view id) {
  return read_text_field(store, kind, id, item_name_field(kind));
}

}  // namespace brindo
