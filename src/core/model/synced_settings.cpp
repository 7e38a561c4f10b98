#include "core/model/synced_settings.h"

#include "core/store/txn.h"

namespace brindo {

Result<std::optional<std::string>> read_setting(Store& store, std::string_view id) {
  const auto row = BRINDO_TRY(store.conn.query_optional_value<std::optional<std::string>>(
      "SELECT value FROM settings WHERE id = ?1 AND deleted = 0", {id}));
  if (!row) return std::optional<std::string>();
  return *row;
}

Status write_setting(Store& store, std::string_view id, std::string_view value,
                     std::string_view label) {
  const bool live = BRINDO_TRY(store.conn.query_value<bool>(
      "SELECT EXISTS(SELECT 1 FROM settings WHERE id = ?1 AND deleted = 0)", {id}));
  auto txn = BRINDO_TRY(begin_txn(store, label, txn_kind::kDo));
  if (live) {
    BRINDO_TRY(set_field(txn, EntityKind::Setting, id, "value", std::string(value)));
  } else {
    BRINDO_TRY(insert_row_with_id(txn, EntityKind::Setting, id, {{"value", std::string(value)}}));
  }
  BRINDO_TRY(commit_txn(std::move(txn)));
  return {};
}

Status set_home(Store& store, std::string_view cards, std::string_view label) {
  return write_setting(store, kHomeSetting, cards, label);
}

}  // namespace brindo
