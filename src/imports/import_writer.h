#pragma once
// The one writer every import ends in. It puts the lists of a source into the store under one
// rule per list, in one undoable transaction, and remembers in the import map where each
// record came from, so that importing the same source again adds only what is new.
//
// Microsoft To Do keeps a repeating task as one record per occurrence; the writer folds the
// repeating records of one list that share a (trimmed, lower-cased) title into one repeating
// task, and every finished occurrence into a completion row of it.

#include <stop_token>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/store/store.h"
#include "imports/list_rule.h"
#include "imports/source_list.h"

namespace brindo {

// Import sources (the key of the import map) and their undo labels.
namespace import_source {
inline constexpr std::string_view kMsTodo = "mstodo";
inline constexpr std::string_view kGoogleTasks = "gtasks";
inline constexpr std::string_view kApple = "apple";
}  // namespace import_source

// Writes `lists` under `rules` (rule_for_list of each list's name) in one transaction of kind
// "do" labelled `label`. The caller holds the store for the whole call. On error nothing of the
// import remains, import map rows included. An import that changed nothing leaves no undo
// entry. A stop requested on `stop` is looked at before each record: the import then fails
// with kStoppedAtQuit (core/base/stop_check.h), rolled back whole.
//
// Records without an id are never recorded in the import map, so they are imported again by
// every run.
[[nodiscard]] Result<ImportReport> import_lists(Store& store, const std::vector<SourceList>& lists,
                                                const ListRules& rules, std::string_view source,
                                                std::string_view label, std::stop_token stop = {});

}  // namespace brindo
