#pragma once
// What the import targets share: lists read from outside input written into a fresh store in
// memory under the rules the import dialog suggests, then written again, as a second import of
// the same export is.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/store/store.h"
#include "fuzz_check.h"
#include "fuzz_clock.h"
#include "imports/import_writer.h"
#include "imports/source_list.h"

namespace brindo::fuzz {

// Every record carries a text "id" of its own: a second import then adds nothing.
inline bool every_record_has_an_id(const std::vector<SourceList>& lists) {
  for (const auto& list : lists) {
    for (const auto& record : list.tasks) {
      if (!record.is_object()) return false;
      auto id = record.find("id");
      if (id == record.end() || !id->is_string() || id->get<std::string>().empty()) return false;
    }
  }
  return true;
}

inline std::uint64_t made(const ImportReport& report) {
  return report.tasks_open + report.tasks_done + report.projects + report.completions +
         report.repeating;
}

// Imports `lists` twice into a new store. Failing is allowed (a store error), crashing is not,
// and neither is a second import that adds records the first one already brought in.
inline void import_twice(const std::vector<SourceList>& lists, std::string_view source) {
  static const FixedWall wall;
  auto store = open_store(":memory:", wall);
  FUZZ_CHECK(store.has_value());
  auto first = import_lists(*store, lists, {}, source, "Import");
  if (!first) return;
  auto second = import_lists(*store, lists, {}, source, "Import");
  FUZZ_CHECK(second.has_value());
  if (every_record_has_an_id(lists)) FUZZ_CHECK(made(*second) == 0);
}

}  // namespace brindo::fuzz
