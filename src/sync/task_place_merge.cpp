#include "sync/task_place_merge.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/store/latest_clocks.h"
#include "core/store/txn.h"

namespace brindo {
namespace {

// What a task that has a project and the list "inbox" should become: "project_id" null or
// "list" "next"; nothing for a task that is not so.
Result<std::optional<std::pair<std::string, Json>>> settled_field(Store& store,
                                                                  const std::string& id) {
  using Settled = std::optional<std::pair<std::string, Json>>;
  const Json list = BRINDO_TRY(read_field(store.conn, EntityKind::Task, id, "list"));
  const Json project = BRINDO_TRY(read_field(store.conn, EntityKind::Task, id, "project_id"));
  if (list != "inbox" || !project.is_string() || project.get<std::string>().empty())
    return Settled();
  const FieldClocks clocks = BRINDO_TRY(read_latest_clocks(store, "task", id, std::nullopt));
  const auto clock_of = [&](const char* field) {
    const auto found = clocks.find(field);
    return found == clocks.end() ? std::string() : found->second;
  };
  if (clock_of("list") > clock_of("project_id"))
    return Settled(std::pair{std::string("project_id"), Json()});
  return Settled(std::pair{std::string("list"), Json("next")});
}

}  // namespace

Result<bool> settle_merged_task_places(Store& store, std::span<const RemoteChange> applied) {
  std::set<std::string> touched;
  for (const RemoteChange& c : applied)
    if (c.e == "task" && (c.f == "list" || c.f == "project_id")) touched.insert(c.i);
  std::vector<std::pair<std::string, std::pair<std::string, Json>>> settle;
  for (const std::string& id : touched)
    if (auto field = BRINDO_TRY(settled_field(store, id))) settle.emplace_back(id, *field);
  if (settle.empty()) return false;
  auto txn = BRINDO_TRY(begin_quiet_txn(store, "Settle a task moved on two devices at once"));
  for (const auto& [id, field] : settle)
    BRINDO_TRY(set_field(txn, EntityKind::Task, id, field.first, field.second));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return true;
}

Result<bool> settle_own_task_places(Store& store) {
  // Through the index of unsynced changes: by (entity, entity_id, field) SQLite would walk every
  // change of every task in the log, at each run.
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "SELECT DISTINCT c.entity_id FROM changes c INDEXED BY changes_unsynced "
      "JOIN txns t ON t.id = c.txn "
      "WHERE c.synced = 0 AND c.entity = 'task' AND c.field = 'list' AND c.new = '\"inbox\"' "
      "AND t.kind NOT IN ('remote', 'space')"));
  const auto ids =
      BRINDO_TRY(query_rows(*stmt, {}, [](const Statement& s) { return s.get<std::string>(0); }));
  std::vector<RemoteChange> touched;
  touched.reserve(ids.size());
  for (const std::string& id : ids) touched.push_back(RemoteChange{{}, {}, "task", id, "list", {}});
  return settle_merged_task_places(store, touched);
}

}  // namespace brindo
