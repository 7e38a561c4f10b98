#pragma once
// What every import source hands the import writer, and what the writer reports back.

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/json.h"

namespace brindo {

// One list of a source: its display name and its task records, in the source's order, each a
// JSON value in the Microsoft To Do task shape (see imported_task.h for the keys read).
struct SourceList {
  std::string name;
  std::vector<Json> tasks;
};

// What one run of import_lists did.
struct ImportReport {
  std::uint64_t lists = 0;             // lists handed over, skipped and empty ones included
  std::uint64_t tasks_open = 0;        // tasks created open
  std::uint64_t tasks_done = 0;        // tasks created done
  std::uint64_t repeating = 0;         // repeating series imported for the first time
  std::uint64_t completions = 0;       // completion rows made from finished occurrences
  std::uint64_t projects = 0;          // projects created
  std::uint64_t skipped_existing = 0;  // records an earlier import of the source already holds
  std::vector<std::string> warnings;   // in the order they arose
};

// The report as the import commands answer it: the counts above in this order, then
// `warnings`.
Json import_report_json(const ImportReport& report);

// A task record is completed only when its "status" is exactly the string "completed".
bool is_completed_record(const Json& record);

}  // namespace brindo
