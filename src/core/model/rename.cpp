/*
 * Writes the naming or icon field of an item, each in its own transaction. Both functions begin
 * with an empty label and fill it in after reading the current name; rename depends on this order,
 * as its write replaces the very name the label quotes.
 */
#include "core/model/rename.h"

#include <string>

#include "core/base/text.h"
#include "core/model/undo_label.h"
#include "core/store/txn.h"

namespace brindo {

Status rename(Store& store, EntityKind kind, std::string_view id, std::string_view new_name) {
  auto txn = BRINDO_TRY(begin_txn(store, "", TxnKind::Do));
  const std::string old_name = BRINDO_TRY(read_item_name(store, kind, id));
  txn.relabel(quoted_label("Rename", old_name));
  BRINDO_TRY(
      set_field(txn, kind, id, item_name_field(kind), std::string(trim_white_space(new_name))));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return {};
}

Status set_icon(Store& store, EntityKind kind, std::string_view id,
                std::optional<std::string_view> icon) {
  auto txn = BRINDO_TRY(begin_txn(store, "", TxnKind::Do));
  const std::string name = BRINDO_TRY(read_item_name(store, kind, id));
  const std::string_view trimmed = icon ? trim_white_space(*icon) : std::string_view();
  // A missing icon and one of only white space both end up as null, so empty text is not stored.
  const Json value = trimmed.empty() ? Json(nullptr) : Json(std::string(trimmed));
  txn.relabel(quoted_label("Icon of", name));
  BRINDO_TRY(set_field(txn, kind, id, "icon", value));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return {};
}

}  // namespace brindo
