/*
 * Plays the store and the sync loop of several devices in one process, with a vector of blobs
 * standing for each account and each space. Edits and pulled changes both land in a device's rows
 * and in its log, and push reads the unsynced part of that log to build one batch for the account
 * and one for each shared space. What a space is believed to hold is kept per device as a set of
 * rows, and the difference between that set and the rows now live in the project decides what
 * enters or leaves. Pulls move a cursor along each log, and a page from a space is planned first,
 * against the rows as they stand, and applied afterwards. A pass pushes, then pulls the account,
 * then the spaces, and sync adds a second pass when the first left something to send.
 */
#include "place_model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/store/clock_marks.h"
#include "sync/place_rules.h"
#include "sync/space_page.h"

namespace brindo::model {
namespace {

constexpr std::int64_t kStartMs = 1772694489000;
// Far more than a run of the model ever pushes while it settles.
constexpr std::size_t kMostPushed = 30'000;

// A field never written reads as its default, through a static so that callers can pass a
// reference on. "deleted" defaults to 1, so a row stays hidden until somebody writes 0, and that
// first 0 counts as a real change in write.
const Json& default_of(const std::string& field) {
  static const Json deleted = 1;
  static const Json none = nullptr;
  static const Json empty = "";
  if (field == "deleted") return deleted;
  if (field == "project_id") return none;
  return empty;
}

const Json& field_of(const Row& r, const std::string& field) {
  const auto found = r.fields.find(field);
  return found == r.fields.end() ? default_of(field) : found->second.v;
}

// A row whose "deleted" was never written is hidden too, because field_of then gives 1.
bool hidden_row(const Row& r) {
  static const std::string deleted = "deleted";
  return !r.exists || r.reg.away() || field_of(r, deleted) != 0;
}

std::string text_of(const Json& value) {
  return value.is_string() ? value.get<std::string>() : std::string();
}

// A step's task, or none for other kinds.
std::optional<RowKey> task_of(const RowKey& row, const Json& task_id) {
  if (row.entity != "step" || text_of(task_id).empty()) return std::nullopt;
  return RowKey{"task", text_of(task_id)};
}

}  // namespace

// Lets plan_page read a device's rows and log without changing them. It keeps a reference, so the
// device must outlive it, and answers with the state at the time of each call.
class DeviceFacts final : public PlaceFacts {
 public:
  explicit DeviceFacts(const Device& device) : device_(device) {}

  Result<RowState> row(EntityKind kind, const std::string& id) override {
    const RowKey key{std::string(entity_name(kind)), id};
    RowState state;
    const auto found = device_.rows_.find(key);
    // An entry that holds only a register is reported as a missing row, with the default state.
    if (found == device_.rows_.end() || !found->second.exists) return state;
    state.exists = true;
    if (has_place_register(kind)) {
      state.place = text_of(device_.value(key, std::string(place_field(kind))));
      state.reg = found->second.reg;
    }
    state.hidden = device_.hidden(key);
    return state;
  }

  // Both sides of each logged move count: a move from p1 to p2 adds p1 from the old value and p2
  // from the new one. The Inbox is null, not a string, so it adds nothing.
  Result<std::set<std::string>> stood_in(const RowKey& row) override {
    std::set<std::string> out;
    for (const LoggedChange& logged : device_.log_) {
      const RemoteChange& c = logged.change;
      if (c.e != row.entity || c.i != row.entity_id || c.f != "project_id") continue;
      for (const Json& value : {c.v, logged.old})
        if (value.is_string()) out.insert(value.get<std::string>());
    }
    return out;
  }

  Result<FieldClocks> clocks(const RowKey& row) override {
    FieldClocks out;
    if (const auto found = device_.rows_.find(row); found != device_.rows_.end())
      for (const auto& [f, field] : found->second.fields) out[f] = field.h;
    return out;
  }

 private:
  const Device& device_;
};

Device::Device(World& world, int account_index, std::string device_id, std::string person_id)
    : account(account_index),
      id(std::move(device_id)),
      person(std::move(person_id)),
      world_(world) {}

std::string Device::tick() {
  // The device's wall time takes the later of its own and the world's, so it does not run
  // backwards between ticks.
  wall_ = std::max(wall_, world_.wall);
  return tick_clock(clock_, wall_, id);
}

const Json& Device::value(const RowKey& row, const std::string& field) const {
  const auto found = rows_.find(row);
  return found == rows_.end() ? default_of(field) : field_of(found->second, field);
}

bool Device::away(const RowKey& row) const {
  const auto found = rows_.find(row);
  return found != rows_.end() && found->second.reg.away();
}

bool Device::hidden(const RowKey& row) const {
  const auto found = rows_.find(row);
  return found == rows_.end() || hidden_row(found->second);
}

// Tells whether a row lies in a place that no share covers. A step is judged by its task's
// project, and one whose task is unknown here gives false. The Inbox gives true, as does "qx",
// while "p1" gives false even for an account outside that share, since the shares of the whole
// world are searched.
bool Device::private_place(const RowKey& row) const {
  Json project = value(row, "project_id");
  if (row.entity == "step") {
    const auto task = task_of(row, value(row, "task_id"));
    if (!task || !exists(*task)) return false;
    project = value(*task, "project_id");
  }
  const std::string text = text_of(project);
  if (text.empty()) return true;
  return std::none_of(world_.shares.begin(), world_.shares.end(),
                      [&](const Share& s) { return s.project == text; });
}

// Creates the row when needed and marks it as existing. place uses rows_ directly instead, so that
// a register can be kept for a row that has no fields yet.
Row& Device::row_of(const RowKey& row, EntityKind kind) {
  Row& r = rows_[row];
  r.kind = kind;
  r.exists = true;
  return r;
}

bool Device::exists(const RowKey& row) const {
  const auto found = rows_.find(row);
  return found != rows_.end() && found->second.exists;
}

// Callers that change a place field must store the new value first, because private_place reads
// the project from the row as it stands now.
void Device::place(const RowKey& row, const PlaceUpdate& update) {
  Row& r = rows_[row];
  r.reg = next_register(r.reg, update, private_place(row));
}

void Device::write(const RowKey& row, EntityKind kind, const std::string& field,
                   const Json& value_now) {
  // A copy, since value gives a reference into the very field that is overwritten below.
  const Json old = value(row, field);
  // The default counts as already there: writing a null project_id to a new task logs nothing and
  // leaves its register alone.
  if (old == value_now) return;
  Row& r = row_of(row, kind);
  const std::string h = tick();
  r.fields[field] = Field{value_now, h, id};
  log_.push_back({{h, id, row.entity, row.entity_id, field, value_now}, old, false, false});
  if (has_place_register(kind) && field == place_field(kind)) place(row, PlaceUpdate{h, {}, {}});
}

// Applies the changes one by one in the order given and returns how many won. A change that loses
// leaves no trace in the log, but its clock is still merged.
std::size_t Device::apply_remote(const std::vector<RemoteChange>& changes, bool from_space) {
  std::size_t applied = 0;
  for (const RemoteChange& c : changes) {
    // Done before the comparison, so that this device's next tick sorts after every clock it has
    // seen, including those of losing changes.
    merge_clock(clock_, parse_clock(c.h));
    const EntityKind kind = parse_entity(c.e).value();
    const RowKey key{c.e, c.i};
    Row& r = row_of(key, kind);
    const auto found = r.fields.find(c.f);
    // Clocks compare as strings, and an equal one loses. That makes a repeated change harmless:
    // after a lost reply the same push comes twice, and the second copy applies nothing.
    if (found != r.fields.end() && found->second.h >= c.h) continue;
    const Json old = found == r.fields.end() ? default_of(c.f) : found->second.v;
    r.fields[c.f] = Field{c.v, c.h, c.d};
    // A change from the account is logged as synced, as the account has it already. One from a
    // space is logged as unsynced, so the next push carries it to the account, and from_space
    // keeps push from echoing it to the spaces as an edit.
    log_.push_back({c, old, !from_space, from_space});
    ++applied;
    if (has_place_register(kind) && c.f == place_field(kind)) place(key, PlaceUpdate{c.h, {}, {}});
  }
  return applied;
}

// The pointers lead into the world's vector of shares, so that vector must not grow or shrink
// while they are in use.
std::vector<const Share*> Device::active_shares() const {
  std::vector<const Share*> out;
  for (const Share& share : world_.shares)
    if (share.accounts.contains(account)) out.push_back(&share);
  return out;
}

// Tasks are gathered in a first loop because a step belongs only if its task is already in the
// set. A live step under a hidden or moved task is therefore left out.
RowSet Device::share_rows(const Share& share) const {
  static const std::string project = "project_id";
  static const std::string task = "task_id";
  RowSet out;
  for (const auto& [key, row] : rows_)
    if (key.entity == "task" && !hidden_row(row) && field_of(row, project) == share.project)
      out.insert(key);
  for (const auto& [key, row] : rows_) {
    if (key.entity != "step" || hidden_row(row)) continue;
    const Json& parent = field_of(row, task);
    if (parent.is_string() && out.contains(RowKey{"task", parent.get<std::string>()}))
      out.insert(key);
  }
  return out;
}

std::vector<RowKey> Device::rows() const {
  std::vector<RowKey> out;
  for (const auto& [key, row] : rows_)
    if (row.exists) out.push_back(key);
  return out;
}

std::string Device::log_of(const RowKey& row) const {
  std::string out;
  for (const LoggedChange& logged : log_) {
    const RemoteChange& c = logged.change;
    if (c.e != row.entity || c.i != row.entity_id) continue;
    out += "    " + c.h + " " + c.f + "=" + c.v.dump() + (logged.from_space ? " space" : "") +
           (logged.synced ? "" : " unsynced") + "\n";
  }
  if (const auto found = rows_.find(row); found != rows_.end())
    out += "    placed " + found->second.reg.placed + " left " +
           found->second.reg.left.value_or("-") + "\n";
  for (const auto& [space, rows] : view_)
    if (rows.contains(row)) out += "    in view of " + space + "\n";
  return out;
}

// Gathers what arrival_clock and departure_clock decide from. A task is in the share by its own
// project, a step by its task's; a step whose task does not exist here stays out of the share and
// gets no parent facts.
SendFacts Device::send_facts(const RowKey& row, const Share& share) const {
  SendFacts facts;
  const auto found = rows_.find(row);
  if (found == rows_.end()) return facts;
  const Row& r = found->second;
  facts.child = row.entity == "step";
  facts.in_share = !facts.child && value(row, "project_id") == share.project;
  facts.placed = r.reg.placed;
  facts.left = r.reg.left;
  // True as well when the field was never written, in which case deleted_clock below is not set.
  facts.deleted = value(row, "deleted") == 1;
  if (const auto d = r.fields.find("deleted"); d != r.fields.end())
    facts.deleted_clock = d->second.h;
  if (const auto task = task_of(row, value(row, "task_id")); task && exists(*task)) {
    const Row& t = rows_.at(*task);
    facts.in_share = value(*task, "project_id") == share.project;
    facts.parent_placed = t.reg.placed;
    facts.parent_left = t.reg.left;
    if (const auto d = t.fields.find("deleted"); d != t.fields.end())
      facts.parent_deleted_clock = d->second.h;
  }
  return facts;
}

// Builds the batches, appends them to the logs, then records them as acknowledged unless the reply
// is lost. Returns the changes sent to the account and to all spaces together, so one edit in a
// shared project can count twice or more.
std::size_t Device::push(std::mt19937& random) {
  // The newest unsynced change of every field, and which came from a space.
  const std::size_t max = log_.size();
  std::map<std::tuple<std::string, std::string, std::string>, std::size_t> newest;
  for (std::size_t k = 0; k < max; ++k) {
    const LoggedChange& logged = log_[k];
    if (logged.synced) continue;
    // A later index replaces an earlier one. With titles logged at 3 and 7, only 7 is sent; in
    // each field later log entries carry later clocks, so nothing that matters is dropped.
    newest[{logged.change.e, logged.change.i, logged.change.f}] = k;
  }
  std::vector<std::size_t> order;
  for (const auto& [key, k] : newest) order.push_back(k);
  // The map is sorted by row and field, so this brings the changes back into the order they were
  // logged.
  std::sort(order.begin(), order.end());
  std::vector<RemoteChange> account_batch;
  for (const std::size_t k : order) account_batch.push_back(log_[k].change);

  struct Batch {
    const Share* share;
    std::vector<RemoteChange> changes;
    std::vector<RowKey> entering;
    std::vector<RowKey> leaving;
  };
  std::vector<Batch> batches;
  for (const Share* share : active_shares()) {
    Batch batch{share, {}, {}, {}};
    // Rows live here now against rows the space is recorded to hold. With rows {t0, s0, t1},
    // recorded {t0, s0, t3} and a changed "deleted" on t0, the parent of s0, put_in becomes {t0,
    // s0}; then t0, s0 and t1 enter and t3 leaves.
    const RowSet rows = share_rows(*share);
    const RowSet& recorded = view_[share->space];
    // A row whose place or "deleted" this device changed since its last acknowledged push goes
    // whole, with its steps.
    RowSet put_in;
    for (const std::size_t k : order) {
      const LoggedChange& logged = log_[k];
      const RowKey key{logged.change.e, logged.change.i};
      const std::string& f = logged.change.f;
      if (logged.from_space || !(f == "project_id" || f == "task_id" || f == "deleted")) continue;
      // A row not yet recorded enters whole anyway, and one no longer in the project is handled as
      // leaving.
      if (!rows.contains(key) || !recorded.contains(key)) continue;
      put_in.insert(key);
      if (key.entity == "task")
        for (const RowKey& child : rows)
          if (task_of(child, value(child, "task_id")) == key) put_in.insert(child);
    }
    for (const RowKey& row : rows)
      if (!recorded.contains(row) || put_in.contains(row)) batch.entering.push_back(row);
    for (const RowKey& row : recorded)
      if (!rows.contains(row)) batch.leaving.push_back(row);
    // A copy, so the moves added below count for this push alone.
    RowSet maybe = maybe_sent_[share->space];
    // Tasks this device moved out of the project since its last push: the space may hold them.
    for (std::size_t k = 0; k < max; ++k) {
      const LoggedChange& logged = log_[k];
      // Looks at every unsynced change, not just the newest of each field: after p1 to p2 to qx
      // between two pushes, p1 shows only as the old value of the first move.
      if (!logged.synced && !logged.from_space && logged.change.f == "project_id" &&
          logged.old == share->project)
        maybe.insert(RowKey{logged.change.e, logged.change.i});
    }
    for (const RowKey& row : maybe)
      if (!rows.contains(row) && !recorded.contains(row)) batch.leaving.push_back(row);
    const RowSet entering(batch.entering.begin(), batch.entering.end());
    for (const RowKey& row : batch.entering) {
      const Row& r = rows_.at(row);
      std::vector<std::pair<std::string, Field>> fields(r.fields.begin(), r.fields.end());
      // Each field keeps its own clock and author. Sending a row whole thus never makes an old
      // value win over a newer one at the receiver.
      for (const auto& [f, field] : fields)
        batch.changes.push_back({field.h, field.d, row.entity, row.entity_id, f, field.v});
      if (const auto clock = arrival_clock(send_facts(row, *share)))
        batch.changes.push_back({*clock, id, row.entity, row.entity_id, "deleted", 0});
    }
    // Rows that stay in the space get only their changed fields; the entering ones have just been
    // sent whole.
    for (const std::size_t k : order) {
      const LoggedChange& logged = log_[k];
      const RowKey key{logged.change.e, logged.change.i};
      if (!logged.from_space && rows.contains(key) && !entering.contains(key))
        batch.changes.push_back(logged.change);
    }
    // A departure is a change of "_out" with the person as its value. Without a clock from
    // departure_clock nothing is sent for that row.
    for (const RowKey& row : batch.leaving) {
      const auto clock = departure_clock(send_facts(row, *share));
      if (!clock) continue;
      const auto task = task_of(row, value(row, "task_id"));
      // It leaves with its task, unless a person deleted it in the project.
      if (task && !rows.contains(*task) && split_mark(*clock).mark != ClockMark::Deletion) continue;
      batch.changes.push_back({*clock, id, row.entity, row.entity_id, "_out", person});
    }
    if (!batch.changes.empty() || !batch.entering.empty()) batches.push_back(std::move(batch));
  }

  std::size_t sent = account_batch.size();
  for (const Batch& batch : batches) sent += batch.changes.size();
  world_.pushed += sent;
  // Past the limit nothing is appended to the logs or marked as synced. The total stays above the
  // limit, so each later push stops here too, and the test reports the run as one that never
  // settled.
  if (world_.pushed > kMostPushed) return 0;
  if (const char* trace = std::getenv("BRINDO_MODEL_TRACE"))
    for (const Batch& batch : batches)
      for (const RemoteChange& c : batch.changes)
        if (c.i == trace)
          fprintf(stderr, "SEND %s %s %s=%s %s\n", name.c_str(), batch.share->space.c_str(),
                  c.f.c_str(), c.v.dump().c_str(), c.h.c_str());
  if (!account_batch.empty()) world_.accounts[account].push_back({id, account_batch});
  for (const Batch& batch : batches) {
    // Noted before the reply is known. If the reply is lost and the row then leaves the project,
    // view_ does not list it, and this set is what makes the next push send its departure.
    RowSet& maybe = maybe_sent_[batch.share->space];
    maybe.insert(batch.entering.begin(), batch.entering.end());
    if (!batch.changes.empty()) world_.spaces[batch.share->space].push_back({id, batch.changes});
  }
  // Now and then the replies are lost: the logs hold the pushes, this device marks nothing.
  if (random() % 6 == 0) return sent;
  // Covers older changes of a field that were skipped in favour of the newest, so they are not
  // sent later.
  for (std::size_t k = 0; k < max; ++k) log_[k].synced = true;
  for (const Batch& batch : batches) {
    RowSet& view = view_[batch.share->space];
    RowSet& maybe = maybe_sent_[batch.share->space];
    // Once acknowledged, a row is either recorded in view_ or gone from it, and no longer in
    // doubt.
    for (const RowKey& row : batch.entering) {
      view.insert(row);
      maybe.erase(row);
    }
    for (const RowKey& row : batch.leaving) {
      view.erase(row);
      maybe.erase(row);
    }
  }
  return sent;
}

std::size_t Device::pull_account(std::mt19937& random) {
  const Log& log = world_.accounts[account];
  std::size_t received = 0;
  while (account_at_ < log.size()) {
    // Takes one to three blobs but never more than remain: with two left and a draw of three, it
    // takes two. This is what cuts the log into pages at random.
    const std::size_t take = std::min<std::size_t>(1 + random() % 3, log.size() - account_at_);
    std::vector<RemoteChange> changes;
    RowSet authored;
    for (std::size_t k = account_at_; k < account_at_ + take; ++k) {
      // The device's own blobs are skipped and not counted, though the cursor still moves past
      // them.
      if (log[k].device == id) continue;
      for (const RemoteChange& c : log[k].changes) {
        changes.push_back(c);
        // Tells an edit from a relayed change. When x2 passes on what y1 wrote, the change names
        // y1's device and the blob names x2's, so the row is not taken as authored.
        if (c.d == log[k].device) authored.insert(RowKey{c.e, c.i});
      }
    }
    received += changes.size();
    apply_remote(changes, false);
    // An edit the device that pushed it made of a row of a shared project: its author may not
    // have known the row was shared, so this device sends the row whole again.
    for (const Share* share : active_shares()) {
      const RowSet rows = share_rows(*share);
      for (const RowKey& row : authored)
        if (rows.contains(row)) {
          // Out of view_, the row counts as entering at the next push. Its place in maybe_sent_
          // still gets a departure sent if it leaves the project before that.
          view_[share->space].erase(row);
          maybe_sent_[share->space].insert(row);
        }
    }
    account_at_ += take;
  }
  return received;
}

// Plans the held changes together with the page, then applies the plan. The page may be empty,
// which just tries the held changes again. Sets again when something is left to send and never
// clears it, so one flag can gather the outcome of many pages.
std::size_t Device::apply_space_page(const Share& share, std::vector<RemoteChange> page,
                                     bool& again) {
  std::vector<RemoteChange> changes;
  for (auto& [row, kept] : held_[share.space])
    changes.insert(changes.end(), kept.begin(), kept.end());
  // Emptied because the plan decides afresh; whatever must still wait is put back from plan.held
  // below.
  held_[share.space].clear();
  changes.insert(changes.end(), page.begin(), page.end());
  const PageContext context{share.project, person, std::numeric_limits<std::int64_t>::max()};
  const SortedPage sorted = sort_space_page(changes, context);
  ShareProjects projects;
  for (const Share* active : active_shares()) projects.active.insert(active->project);
  DeviceFacts facts(*this);
  const PagePlan plan =
      plan_page(sorted, changes, ActiveShare{share.space, share.project}, projects, facts).value();

  if (const char* trace = std::getenv("BRINDO_MODEL_TRACE"))
    for (std::size_t i = 0; i < sorted.rows.size(); ++i)
      if (sorted.rows[i].key.entity_id == trace)
        fprintf(stderr, "TRACE %s %s %s rule=%s before=%d placed=%s left=%s\n", name.c_str(),
                share.space.c_str(), trace, std::string(rule_row(plan.rules[i]).name).c_str(),
                static_cast<int>(plan.before[i]), rows_[sorted.rows[i].key].reg.placed.c_str(),
                rows_[sorted.rows[i].key].reg.left.value_or("-").c_str());
  for (const RowKey& row : plan.never_placed)
    place(row, PlaceUpdate{{}, std::string(kNeverPlaced), {}});
  // The clocks before the page of the rows it makes arrive, and of the steps here of such a
  // task that the page does not bring whole.
  std::map<RowKey, FieldClocks> arriving;
  RowSet whole = plan.whole;
  const auto clocks_of = [&](const RowKey& row) {
    FieldClocks clocks;
    if (const auto found = rows_.find(row); found != rows_.end())
      for (const auto& [f, field] : found->second.fields) clocks[f] = field.h;
    return clocks;
  };
  for (const RowKey& row : plan.arriving) {
    // Must be read before apply_remote, which overwrites the clocks that send_again needs for its
    // comparison.
    arriving[row] = clocks_of(row);
    if (row.entity != "task") continue;
    for (const auto& [child, r] : rows_)
      if (task_of(child, value(child, "task_id")) == row && !hidden(child) &&
          !arriving.contains(child)) {
        arriving[child] = clocks_of(child);
        whole.insert(child);
      }
  }

  // Fields go in before the register words, so private_place sees the projects this page brought.
  const std::size_t applied = apply_remote(plan.apply, true);
  for (const RegisterWord& word : plan.words) {
    // Merged so that the next local tick sorts after these clocks as well.
    for (const auto& clock : {word.update.placed, word.update.left})
      if (clock) merge_clock(clock_, parse_clock(*clock));
    // Read before the register moves. A flip either way changes which rows are live here, so
    // another pass is wanted.
    const bool was = away(word.row);
    place(word.row, word.update);
    again = again || was != away(word.row);
  }
  for (const RegisterWord& word : plan.refused) {
    // A refused word must carry a placed clock, which is read without a check. Merging it first
    // makes the tick on the next line later than it, so this device's placing follows the one it
    // refuses.
    merge_clock(clock_, parse_clock(*word.update.placed));
    place(word.row, PlaceUpdate{tick(), {}, {}});
    again = true;
  }
  for (const auto& [row, kept] : plan.held) held_[share.space][row] = kept;

  // Taken after the fields and registers have changed, so the checks below compare the space with
  // the new state.
  const RowSet rows = share_rows(share);
  RowSet& view = view_[share.space];
  for (const PagePlan::View& v : plan.views) {
    const bool in_project = rows.contains(v.row);
    // Recording a row that is not live in the project here makes the next push list it as leaving.
    // The reverse holds below: a row taken out of the view but still in the project is sent again.
    if (v.change == ViewChange::In && records_in(v.before, in_project)) {
      view.insert(v.row);
      again = again || !in_project;
    } else if (v.change == ViewChange::Out) {
      view.erase(v.row);
      again = again || in_project;
    }
  }
  for (const auto& [row, project] : plan.relay)
    for (const Share* other : active_shares())
      if (other->project == project) {
        // Dropping the row from the other space's view makes the next push send it there whole.
        view_[other->space].erase(row);
        maybe_sent_[other->space].insert(row);
        again = true;
      }
  for (const RowKey& row : send_again(arriving, plan.apply, whole)) {
    if (!rows.contains(row)) continue;
    view.erase(row);
    maybe_sent_[share.space].insert(row);
    again = true;
  }
  return applied;
}

// Like pull_account, but with one cursor per space. A page made up only of the device's own blobs
// is still applied, as an empty one, which tries the held changes again.
std::size_t Device::pull_space(std::mt19937& random, const Share& share, bool& again) {
  const Log& log = world_.spaces[share.space];
  std::size_t& at = space_at_[share.space];
  std::size_t received = 0;
  while (at < log.size()) {
    const std::size_t take = std::min<std::size_t>(1 + random() % 3, log.size() - at);
    std::vector<RemoteChange> page;
    for (std::size_t k = at; k < at + take; ++k)
      if (log[k].device != id)
        page.insert(page.end(), log[k].changes.begin(), log[k].changes.end());
    received += page.size();
    apply_space_page(share, std::move(page), again);
    at += take;
  }
  return received;
}

// Pushes first, so the device's own edits are in the logs before it reads anything. The result
// counts changes sent and received, whether or not they applied, and zero from every device is
// what lets the test call a round quiet.
std::size_t Device::pass(std::mt19937& random, bool& again) {
  std::size_t moved = push(random);
  moved += pull_account(random);
  for (const Share* share : active_shares()) moved += pull_space(random, *share, again);
  // A move read from one space may have waited for a departure that a later space brought.
  for (const Share* share : active_shares())
    if (!held_[share->space].empty()) apply_space_page(*share, {}, again);
  return moved;
}

std::size_t Device::sync(std::mt19937& random) {
  bool again = false;
  std::size_t moved = pass(random, again);
  // pull_account also takes rows out of view_ without raising the flag, so the two sets are
  // compared here. Any difference means rows that should enter or leave.
  if (!again)
    for (const Share* share : active_shares())
      again = again || share_rows(*share) != view_[share->space];
  if (again) {
    // The second pass gets a flag of its own that is not read, so a sync never runs more than two
    // passes; the rest waits for the next sync.
    bool more = false;
    moved += pass(random, more);
  }
  return moved;
}

World::World() : wall(kStartMs) {
  shares = {{"s1", "p1", {0, 1, 2}}, {"s2", "p2", {1, 2}}, {"s3", "p3", {0, 1}}};
  // Must cover every account number used by the seats, since push and pull_account index this
  // vector without a check.
  accounts.resize(3);
  own_project = {{0, "qx"}, {1, "qy"}, {2, "qz"}};
  const struct {
    const char* name;
    int account;
    const char* id;
    const char* person;
  } seats[] = {{"x1", 0, "0000000a", "0000aaaa"},
               {"x2", 0, "0000000b", "0000aaaa"},
               {"y1", 1, "0000000c", "0000cccc"},
               {"z1", 2, "0000000d", "0000dddd"}};
  // The order matters to the test, which takes devices 0 and 2 as x1 and y1. Each device keeps a
  // reference to this World, so the World must stay where it was built.
  for (const auto& seat : seats) {
    devices.push_back(std::make_unique<Device>(*this, seat.account, seat.id, seat.person));
    devices.back()->name = seat.name;
  }
}

}  // namespace brindo::model
