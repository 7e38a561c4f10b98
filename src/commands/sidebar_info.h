#pragma once
// Everything the sidebar and the header show, read in one store step: the counts, the context,
// area and project rows, the undo offer, the highest transaction number, today, the Home cards
// and where reminders show.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/model/counts.h"
#include "core/model/sidebar.h"
#include "core/recur/reminders_show.h"
#include "core/store/store.h"
#include "core/store/undo.h"

namespace brindo {

struct SidebarInfo {
  ViewCounts counts;
  std::vector<ProjectRow> contexts;
  std::vector<ProjectRow> areas;
  std::vector<ProjectRow> projects;  // active and someday only
  std::optional<UndoTarget> undo;    // what undo would take back now
  std::int64_t last_seq = 0;
  std::string today;                // "YYYY-MM-DD", the day counts and contexts used
  std::optional<std::string> home;  // the stored Home card list, as the page wrote it
  RemindersShow reminders_show;
};

// Reads the parts one after another on the store's connection, without a transaction; the
// first failure fails the whole read (no part falls back to a default, and a failing read of
// the highest transaction number is an error here, not 0). Only reads.
[[nodiscard]] Result<SidebarInfo> read_sidebar_info(Store& store, std::string_view today);

// Keys counts, contexts, areas, projects, undo, undo_id, last_seq, today, home,
// reminders_show; contexts and areas in the full ProjectRow shape.
Json to_json(const SidebarInfo& info);

}  // namespace brindo
