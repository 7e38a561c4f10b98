#include "sync/space_held_rows.h"

#include <map>
#include <utility>

#include "core/base/json_reader.h"
#include "core/store/meta_keys.h"

namespace brindo {
namespace {

// The list a task gets when it joins a project ("next", where an Inbox task goes), under the
// lowest clock there is: it fills in only for a task whose list no change ever set, here or in
// any later page, so that a task sent without its list is not taken for an Inbox task (an edit
// of one takes it out of its project, deleting it for every member).
RemoteChange project_task_list(const RemoteChange& placing) {
  return RemoteChange{
      "0000000000000-00000-" + placing.d, placing.d, placing.e, placing.i, "list", "next"};
}

// A held change as meta keeps it; one that no longer reads is dropped.
std::optional<RemoteChange> read_held(const std::string& text) {
  auto node = read_json(text);
  if (!node) return std::nullopt;
  auto change = read_remote_change(*node);
  if (!change) return std::nullopt;
  return std::move(*change);
}

}  // namespace

void HeldRows::add(RemoteChange change, std::optional<RowKey> awaits_place) {
  changes_.push_back(Pending{std::move(change), std::move(awaits_place)});
}

void HeldRows::note_place(EntityKind kind, const RemoteChange& placing) {
  RowKey row{placing.e, placing.i};
  if (!placed_.insert(row).second) return;
  placing_.push_back(std::move(row));
  if (kind == EntityKind::Task) lists_.push_back(project_task_list(placing));
}

Status HeldRows::take_held() {
  for (const RowKey& row : placing_) {
    std::string key = meta_key::space_held(space_, row.entity, row.entity_id);
    const auto text = BRINDO_TRY(meta_get(store_, key));
    if (!text) continue;
    if (auto change = read_held(*text)) released_.push_back(std::move(*change));
    released_keys_.push_back(std::move(key));
  }
  return {};
}

std::vector<RemoteChange> HeldRows::apply_list() const {
  std::vector<RemoteChange> out;
  out.reserve(changes_.size() + released_.size() + lists_.size());
  for (const Pending& p : changes_)
    if (!p.awaits_place || placed_.contains(*p.awaits_place)) out.push_back(p.change);
  out.insert(out.end(), released_.begin(), released_.end());
  out.insert(out.end(), lists_.begin(), lists_.end());
  return out;
}

Status HeldRows::store_held() {
  std::map<RowKey, const RemoteChange*> waiting;
  for (const Pending& p : changes_) {
    if (!p.awaits_place || placed_.contains(*p.awaits_place)) continue;
    const RemoteChange*& newest = waiting[*p.awaits_place];
    if (newest == nullptr || newest->h < p.change.h) newest = &p.change;
  }
  for (const auto& [row, change] : waiting) {
    const std::string key = meta_key::space_held(space_, row.entity, row.entity_id);
    if (const auto text = BRINDO_TRY(meta_get(store_, key)))
      if (const auto kept = read_held(*text); kept && kept->h >= change->h) continue;
    BRINDO_TRY(meta_set(store_, key, json_compact(remote_change_to_json(*change))));
  }
  for (const std::string& key : released_keys_) BRINDO_TRY(meta_set(store_, key, std::nullopt));
  return {};
}

}  // namespace brindo
