/*
 * Collects what the sidebar shows into one SidebarInfo, then turns that into JSON in a separate
 * step that needs no store. The caller's date feeds the rows and is sent back with them, so the
 * page knows which day the counts stand for.
 */
#include "commands/sidebar_info.h"

#include "commands/json_rows.h"
#include "core/model/synced_settings.h"
#include "core/model/task_row.h"
#include "core/store/txn_seq.h"

namespace brindo {
Result<SidebarInfo> read_sidebar_info(Store& store, std::string_view today) {
  SidebarInfo info;
  info.today = std::string(today);
  info.undo = BRINDO_TRY(undo_label(store));
  SidebarRows rows = BRINDO_TRY(read_sidebar(store, today));
  info.counts = rows.counts;
  // The rows are not const, so that their lists can be moved into info instead of copied.
  info.contexts = std::move(rows.contexts);
  info.areas = std::move(rows.areas);
  info.projects = std::move(rows.projects);
  info.last_seq = BRINDO_TRY(read_max_txn_seq(store));
  info.home = BRINDO_TRY(read_setting(store, kHomeSetting));
  info.reminders_show = BRINDO_TRY(read_reminders_show(store));
  return info;
}

Json to_json(const SidebarInfo& info) {
  Json out = Json::object();
  out["counts"] = to_json(info.counts);
  out["contexts"] = json_rows(info.contexts);
  out["areas"] = json_rows(info.areas);
  out["projects"] = json_rows(info.projects);
  // Label and id come from the same offer, so undo and undo_id are either both set or both null.
  out["undo"] = info.undo ? Json(info.undo->label) : Json(nullptr);
  out["undo_id"] = info.undo ? Json(info.undo->id) : Json(nullptr);
  out["last_seq"] = info.last_seq;
  out["today"] = info.today;
  out["home"] = optional_json(info.home);
  out["reminders_show"] = reminders_show_to_json_value(info.reminders_show);
  return out;
}

}  // namespace brindo
