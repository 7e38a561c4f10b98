/*
 * Writes an import report as JSON under its field names and recognises finished task records by
 * their status.
 */
#include "imports/source_list.h"

namespace brindo {

Json import_report_json(const ImportReport& report) {
  Json out = Json::object();
  out["lists"] = report.lists;
  out["tasks_open"] = report.tasks_open;
  out["tasks_done"] = report.tasks_done;
  out["repeating"] = report.repeating;
  out["completions"] = report.completions;
  out["projects"] = report.projects;
  out["skipped_existing"] = report.skipped_existing;
  out["warnings"] = report.warnings;
  return out;
}

bool is_completed_record(const Json& record) {
  if (!record.is_object()) return false;
  const auto it = record.find("status");
  // The type is tested first because get_ref needs a string. "Completed" with a capital does not
  // count.
  return it != record.end() && it->is_string() && it->get_ref<const std::string&>() == "completed";
}

}  // namespace brindo
