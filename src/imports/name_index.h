#pragma once
// Live areas, contexts or active projects by name, for finding the one an import means. Names
// on both sides are compared after full Unicode case folding, so "ÄRGER" finds "Ärger".

#include <string>
#include <string_view>
#include <unordered_map>

#include "core/base/error.h"
#include "core/model/name_ids.h"
#include "core/store/entity.h"
#include "core/store/store.h"
#include "core/store/txn.h"

namespace brindo {

// `text` case-folded by the full Unicode rules (ICU), without trimming; invalid UTF-8 is
// replaced first.
std::string fold_name(std::string_view text);

class NameIndex {
 public:
  // The pairs in order; a later pair with the same folded name wins.
  static NameIndex from(const NameIdPairs& pairs);
  // The live areas by title, the live contexts by name, the live active projects by title.
  [[nodiscard]] static Result<NameIndex> areas(Store& store);
  [[nodiscard]] static Result<NameIndex> contexts(Store& store);
  [[nodiscard]] static Result<NameIndex> active_projects(Store& store);

  // The id under the folded `name`, or nullptr.
  const std::string* find(std::string_view name) const;
  void add(std::string_view name, std::string id);

  // The row named `name` (folded), else a new row of `kind` whose `column` is `name` unchanged;
  // the new row is remembered at once.
  [[nodiscard]] Result<std::string> find_or_create(Txn& txn, EntityKind kind,
                                                   std::string_view column, std::string_view name);

 private:
  std::unordered_map<std::string, std::string> ids_;
};

}  // namespace brindo
