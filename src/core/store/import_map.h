#pragma once
// The import map: which task or project each imported source record became, so that a second
// import of the same source adds only what is new. Device-local bookkeeping written with plain
// SQL inside the import's transaction (it commits or rolls back with it), never synced or
// undone.

#include <string>
#include <string_view>
#include <unordered_map>

#include "core/base/error.h"
#include "core/store/store.h"

namespace brindo {

enum class ImportedAs { Task, Project };

struct ImportedEntity {
  std::string id;
  ImportedAs as = ImportedAs::Task;
};

// Source id -> what it became, for the records of `source` whose task or project is still
// there (not deleted). Read once per import, before it writes.
using ImportSnapshot = std::unordered_map<std::string, ImportedEntity>;

[[nodiscard]] Result<ImportSnapshot> read_import_snapshot(Store& store, std::string_view source);

// Points (source, source id) at the entity, replacing an earlier row of the same pair.
[[nodiscard]] Status record_import(Store& store, std::string_view source,
                                   std::string_view source_id, ImportedAs as,
                                   std::string_view entity_id);

}  // namespace brindo
