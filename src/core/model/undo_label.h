#pragma once
// What undo labels are made of: the title or name of the item an operation acts on, read from
// the store and shortened, and the names under which the lists are shown.
//
// A label names an item as fixed words, a blank and the shortened title between plain double
// quotes: Delete "Buy milk". Values that are not titles (a list's shown name, a count, a
// context's name in a tag label) stand in a label unquoted and whole.

#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/store/entity.h"
#include "core/store/store.h"

namespace brindo {

// The most code points of a title that a label shows before "...".
inline constexpr std::size_t kLabelTitleLength = 40;

// The text of one field of one row. A field the kind does not have fails with check_field's
// error before any query runs; a failed query passes its error up. A missing row, a NULL and
// any value that is not text (a number, a boolean) give empty text.
[[nodiscard]] Result<std::string> read_text_field(Store& store, EntityKind kind,
                                                  std::string_view id, std::string_view field);

// The title as a label shows it: Unicode White_Space removed from both ends, then, when more
// than 40 code points remain, the first 40 of them followed by "...". White space inside the
// kept part stays; a cut may fall inside a grapheme (a letter and its combining mark).
std::string shorten_title(std::string_view title);

// The words, a blank and the shortened title between double quotes: `Add "Buy milk"`.
std::string quoted_label(std::string_view words, std::string_view title);

// The shown name of a list key, compared exactly (task_list_title of the list with that stored
// name: "Inbox", "Next Actions", "Waiting For", "Someday/Maybe", "Reminders"); any other text
// -> "list".
std::string_view list_display_name(std::string_view list);

// The field that names an item of `kind`: `name` for a context, `title` for every other kind
// (whether the kind has it is left to check_field).
std::string_view item_name_field(EntityKind kind);

// The title or name of an item, read with read_text_field through item_name_field.
[[nodiscard]] Result<std::string> read_item_name(Store& store, EntityKind kind,
                                                 std::string_view id);

}  // namespace brindo
