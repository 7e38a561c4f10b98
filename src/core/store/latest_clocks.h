#pragma once
// The greatest clock text the change log holds for the fields of a row: a change from another
// device wins a field only with a greater one. Clock texts compare byte by byte as unsigned,
// which is how std::string and SQLite's MAX order them.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/base/error.h"
#include "core/store/remote_change.h"
#include "core/store/store.h"

namespace brindo {

// Field name -> greatest logged clock text, for the fields the log has any change of.
using FieldClocks = std::unordered_map<std::string, std::string>;

// Those of every field of the row, or of the one field named. Errors: the connection's.
[[nodiscard]] Result<FieldClocks> read_latest_clocks(Store& store, std::string_view entity,
                                                     std::string_view id,
                                                     std::optional<std::string_view> field);
// The one field's: none when the log has no change of it.
[[nodiscard]] Result<std::optional<std::string>> read_latest_clock(Store& store,
                                                                   std::string_view entity,
                                                                   std::string_view id,
                                                                   std::string_view field);

// Those of every row of a batch, read at once before it writes (while the log still has its
// index on entity, row and field) and then kept by the writer as it logs.
class ClockBook {
 public:
  // Errors: the connection's.
  [[nodiscard]] static Result<ClockBook> read(Store& store, std::span<const RemoteChange> records);

  // The row's clocks; empty for a row the batch did not bring.
  FieldClocks& of(std::string_view entity, std::string_view id);

 private:
  static std::string key(std::string_view entity, std::string_view id);
  std::unordered_map<std::string, FieldClocks> rows_;
};

}  // namespace brindo
