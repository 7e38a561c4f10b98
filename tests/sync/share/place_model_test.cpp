// Shared copies converge by construction: the same kinds of events, in many random orders, with
// pushes whose replies are lost, pages cut anywhere and logs read again, always end with every
// device of an account alike, every member of a share holding the same rows of it with the same
// fields, and no task gone that no person deleted (place_model.h).
//
// To look into a failing order: BRINDO_MODEL_ORDERS=10,57 runs those orders alone,
// BRINDO_MODEL_LOGS=1 adds every device's log of each row, and BRINDO_MODEL_TRACE=t2 prints
// the rule each page took for row t2 and what each device sent of it.

#include "place_model.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace brindo::model {
namespace {

constexpr int kEvents = 160;
constexpr int kOrders = 2000;

const char* const kFields[] = {"title", "project_id", "task_id", "deleted"};

class ModelRun {
 public:
  explicit ModelRun(unsigned seed) : random_(seed) {}

  // The events of one run, then every device syncs until nothing moves. Gives what differs.
  std::string play() {
    Device& x1 = *world_.devices[0];
    Device& y1 = *world_.devices[2];
    make_task(x1, "p1");
    make_task(x1, "p1");
    make_step(x1, "t0");
    make_task(y1, "p2");
    make_task(x1, "p3");
    settle();
    for (int event = 0; event < kEvents; ++event) one_event();
    if (!settle() || world_.pushed > 30'000) {
      // What the last round sent, to see what goes round.
      std::map<std::string, std::size_t> before;
      for (const auto& [space, log] : world_.spaces) before[space] = log.size();
      for (auto& d : world_.devices) d->sync(random_);
      std::string sent;
      for (const auto& [space, log] : world_.spaces)
        for (std::size_t k = before[space]; k < log.size(); ++k)
          for (const RemoteChange& c : log[k].changes)
            sent += space + " " + log[k].device + " " + c.e + " " + c.i + " " + c.f + "=" +
                    c.v.dump() + " " + c.h + "\n";
      if (std::getenv("BRINDO_MODEL_LOGS") != nullptr)
        for (const auto& d : world_.devices)
          for (const RowKey& row : d->rows())
            sent += d->name + " " + row.entity_id + ":\n" + d->log_of(row);
      return "the devices kept sending after 40 rounds\n" + sent + history_;
    }
    return differences();
  }

 private:
  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }
  void later() { world_.wall += 1 + static_cast<std::int64_t>(pick(1500)); }
  void note(const Device& d, const std::string& what) { history_ += d.name + " " + what + "\n"; }

  void make_task(Device& d, const Json& place) {
    const RowKey task{"task", "t" + std::to_string(tasks_++)};
    later();
    d.write(task, EntityKind::Task, "created_at", task.entity_id);
    d.write(task, EntityKind::Task, "title", "new " + task.entity_id);
    d.write(task, EntityKind::Task, "project_id", place);
    d.write(task, EntityKind::Task, "deleted", 0);
    note(d, "new " + task.entity_id + " in " + (place.is_null() ? "Inbox" : text(place)));
  }
  void make_step(Device& d, const std::string& task) {
    const RowKey step{"step", "s" + std::to_string(steps_++)};
    later();
    d.write(step, EntityKind::Step, "created_at", step.entity_id);
    d.write(step, EntityKind::Step, "task_id", task);
    d.write(step, EntityKind::Step, "title", "new " + step.entity_id);
    d.write(step, EntityKind::Step, "deleted", 0);
    note(d, "new " + step.entity_id + " under " + task);
  }
  static std::string text(const Json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
  }

  // The places a device's person can put a task: its shares' projects, its own, the Inbox.
  std::vector<Json> places(const Device& d) const {
    std::vector<Json> out;
    for (const Share& share : world_.shares)
      if (share.accounts.contains(d.account)) out.push_back(share.project);
    out.push_back(world_.own_project.at(d.account));
    out.push_back(nullptr);
    return out;
  }
  // What a person sees: live tasks, and the live steps of live tasks.
  std::vector<RowKey> visible(const Device& d, const char* entity) const {
    std::vector<RowKey> out;
    for (const RowKey& row : d.rows()) {
      if (row.entity != entity || d.hidden(row)) continue;
      const Json task = d.value(row, "task_id");
      if (row.entity == "step" &&
          (!task.is_string() || d.hidden(RowKey{"task", task.get<std::string>()})))
        continue;
      out.push_back(row);
    }
    return out;
  }

  void one_event() {
    Device& d = *world_.devices[pick(world_.devices.size())];
    const std::size_t roll = pick(100);
    later();
    if (roll < 35) {
      d.sync(random_);
      note(d, "sync");
      return;
    }
    const std::vector<RowKey> tasks = visible(d, "task");
    const std::vector<RowKey> steps = visible(d, "step");
    if (roll < 50 && !tasks.empty()) {
      const RowKey& task = tasks[pick(tasks.size())];
      const std::vector<Json> to = places(d);
      const Json& place = to[pick(to.size())];
      d.write(task, EntityKind::Task, "project_id", place);
      note(d, "move " + task.entity_id + " to " + text(place));
    } else if (roll < 62 && !tasks.empty()) {
      const RowKey& task = tasks[pick(tasks.size())];
      d.write(task, EntityKind::Task, "title", "title " + std::to_string(roll) + d.name);
      note(d, "title " + task.entity_id);
    } else if (roll < 68 && !tasks.empty()) {
      const RowKey& task = tasks[pick(tasks.size())];
      d.write(task, EntityKind::Task, "deleted", 1);
      deleted_.insert(task);
      note(d, "delete " + task.entity_id);
    } else if (roll < 72) {
      // A deletion taken back where it shows as deleted (not where the task left).
      for (const RowKey& row : d.rows())
        if (row.entity == "task" && d.value(row, "deleted") == 1 && !d.away(row)) {
          d.write(row, EntityKind::Task, "deleted", 0);
          note(d, "restore " + row.entity_id);
          break;
        }
    } else if (roll < 82 && !tasks.empty()) {
      make_step(d, tasks[pick(tasks.size())].entity_id);
    } else if (roll < 88 && !steps.empty()) {
      const RowKey& step = steps[pick(steps.size())];
      d.write(step, EntityKind::Step, "title", "step " + std::to_string(roll) + d.name);
      note(d, "title " + step.entity_id);
    } else if (roll < 92 && !steps.empty()) {
      const RowKey& step = steps[pick(steps.size())];
      d.write(step, EntityKind::Step, "deleted", 1);
      note(d, "delete " + step.entity_id);
    } else if (roll < 96 && tasks_ < 8) {
      const std::vector<Json> to = places(d);
      make_task(d, to[pick(to.size())]);
    }
  }

  // Rounds of every device syncing, until two in a row move nothing.
  bool settle() {
    int quiet = 0;
    for (int round = 0; round < 40 && quiet < 2; ++round) {
      std::size_t moved = 0;
      for (auto& d : world_.devices) {
        later();
        moved += d->sync(random_);
      }
      quiet = moved == 0 ? quiet + 1 : 0;
    }
    return quiet == 2;
  }

  std::string describe(const Device& d, const RowKey& row) const {
    std::ostringstream out;
    // Where a person deleted a row, whether it is also away says nothing: only a restore, which
    // places it again, brings it back.
    out << (d.value(row, "deleted") != 0 ? "deleted" : d.away(row) ? "away" : "live");
    for (const char* f : kFields) out << " " << f << "=" << d.value(row, f).dump();
    return out.str();
  }

  std::string differences() const {
    std::ostringstream out;
    std::set<RowKey> all;
    for (const auto& d : world_.devices)
      for (const RowKey& row : d->rows()) all.insert(row);
    // Every device of an account alike.
    for (const RowKey& row : all)
      for (std::size_t a = 0; a < world_.devices.size(); ++a)
        for (std::size_t b = a + 1; b < world_.devices.size(); ++b) {
          const Device& x = *world_.devices[a];
          const Device& y = *world_.devices[b];
          if (x.account != y.account) continue;
          if (describe(x, row) != describe(y, row))
            out << row.entity_id << ": " << x.name << " " << describe(x, row) << " | " << y.name
                << " " << describe(y, row) << "\n";
        }
    // Every member of a share holds its rows alike.
    for (const Share& share : world_.shares) {
      const Device* first = nullptr;
      for (const auto& d : world_.devices) {
        if (!share.accounts.contains(d->account)) continue;
        if (first == nullptr) {
          first = d.get();
          continue;
        }
        const RowSet mine = first->share_rows(share);
        const RowSet theirs = d->share_rows(share);
        for (const RowKey& row : all) {
          const bool in_first = mine.contains(row);
          if (in_first != theirs.contains(row)) {
            out << share.space << " " << row.entity_id << ": " << first->name << " "
                << (in_first ? "holds" : "lacks") << " " << describe(*first, row) << " | "
                << d->name << " " << describe(*d, row) << "\n";
          } else if (in_first && describe(*first, row) != describe(*d, row)) {
            out << share.space << " " << row.entity_id << ": " << first->name << " "
                << describe(*first, row) << " | " << d->name << " " << describe(*d, row) << "\n";
          }
        }
      }
    }
    // No task gone that no person deleted: one nobody shows was deleted by somebody.
    for (const RowKey& row : all) {
      if (row.entity != "task" || deleted_.contains(row)) continue;
      const bool shown = std::any_of(world_.devices.begin(), world_.devices.end(),
                                     [&](const auto& d) { return !d->hidden(row); });
      if (!shown) out << row.entity_id << ": shown nowhere, deleted by no one\n";
    }
    if (out.str().empty()) return "";
    if (std::getenv("BRINDO_MODEL_LOGS") != nullptr)
      for (const RowKey& row : all)
        for (const auto& d : world_.devices)
          out << d->name << " " << row.entity_id << ":\n" << d->log_of(row);
    return out.str() + "--- history\n" + history_;
  }

  World world_;
  std::mt19937 random_;
  int tasks_ = 0;
  int steps_ = 0;
  RowSet deleted_;
  std::string history_;
};

// The orders come in four parts, which ctest runs side by side.
constexpr unsigned kParts = 4;

class PlaceModelTest : public testing::TestWithParam<unsigned> {};

TEST_P(PlaceModelTest, EveryOrderOfTheSameKindsOfEventsEndsWithEveryCopyAlike) {
  int failed = 0;
  std::vector<unsigned> seeds;
  if (const char* listed = std::getenv("BRINDO_MODEL_ORDERS")) {
    if (GetParam() != 0) GTEST_SKIP() << "the orders listed run in the first part";
    std::stringstream in(listed);
    for (std::string one; std::getline(in, one, ',');)
      if (!one.empty()) seeds.push_back(static_cast<unsigned>(std::stoul(one)));
  }
  if (seeds.empty())
    for (unsigned seed = 1 + GetParam(); seed <= kOrders; seed += kParts) seeds.push_back(seed);
  for (const unsigned seed : seeds) {
    if (failed == 3) break;
    const std::string differing = ModelRun(seed).play();
    if (differing.empty()) continue;
    ++failed;
    ADD_FAILURE() << "order " << seed << ":\n" << differing;
  }
}

INSTANTIATE_TEST_SUITE_P(Parts, PlaceModelTest, testing::Range(0u, kParts));

}  // namespace
}  // namespace brindo::model
