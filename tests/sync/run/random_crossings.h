#pragma once
// Edits that cross moves, made at random on every device of every member: titles, notes,
// completions, steps added, renamed, ticked and deleted, moves between the shared projects,
// out to private projects or the Inbox and back, undos and deletions, with a device off for a
// while and replies lost on the way. Once every device has synced until nothing moves, every
// device of every member holds each task of a shared project, its fields and what hangs under
// it alike, and the two devices of one account hold every task alike. Each seed replays the
// same run; a failure names the seed, the rows that differ, and what the run did to them.
// The runs themselves (random_crossings_test.cpp, random_shares_test.cpp) add what befalls the
// server, the devices and the shares.

#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "core/model/complete.h"
#include "core/model/delete_item.h"
#include "core/model/move_task.h"
#include "core/model/steps.h"
#include "core/store/meta_keys.h"
#include "core/store/undo.h"
#include "moves_fixture.h"
#include "row_copies.h"

namespace brindo::testing {

// Carol's project, which the wider run shares with Alice, and its first task.
inline const std::string kAttic = "aaaaaaaa-0000-4000-8000-000000000006";
inline const std::string kAtticTask = "bbbbbbbb-0000-4000-8000-000000000006";

constexpr int kOperations = 260;
constexpr std::size_t kMostTasks = 9;

// A device and the places its person may put a task in (null: the Inbox).
struct Seat {
  std::string name;
  Device* device;
  std::vector<Json> places;
};

class RandomCrossingsTest : public MovesTest, public ::testing::WithParamInterface<unsigned> {
 protected:
  void SetUp() override {
    // Fixed device ids, so that one random seed always gives the same run: clocks that tie go
    // by them.
    for (const auto& [d, id] : {std::pair<Device*, const char*>{&a1, "000000a1"},
                                {&a2, "000000a2"},
                                {&b1, "000000b1"},
                                {&c1, "000000c1"}})
      ASSERT_OK(d->with([id](Store& s) {
        s.device_id = id;
        return meta_set(s, meta_key::kDeviceId, std::string(id));
      }));
    MovesTest::SetUp();
    seats_ = {{"a1", &a1, {kProject, kOtherProject, nullptr}},
              {"a2", &a2, {kProject, kOtherProject, nullptr}},
              {"b1", &b1, {kProject, kShed, kBobsOwn, nullptr}},
              {"c1", &c1, {kProject, kShed, nullptr}}};
    shares_ = {{kProject, {&seats_[0], &seats_[1], &seats_[2], &seats_[3]}},
               {kShed, {&seats_[2], &seats_[3]}}};
    tasks_ = {kInTask, kOutTask, kShedTask};
    // A task in a project sits on a list of the project, as the app files it.
    later(a1, EntityKind::Task, kInTask, {{"list", "next"}});
    later(a1, EntityKind::Task, kOutTask, {{"list", "next"}});
    later(b1, EntityKind::Task, kShedTask, {{"list", "next"}});
    new_task(seats_[2], kProject);
    new_task(seats_[3], kShed);
    settle();
    random_.seed(GetParam());
  }

  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }
  std::string name_of(const std::string& task) const {
    for (std::size_t i = 0; i < tasks_.size(); ++i)
      if (tasks_[i] == task) return "T" + std::to_string(i);
    return task;
  }
  void note(int op, const Seat& seat, const std::string& task, const std::string& what) {
    log_.push_back({task, "#" + std::to_string(op) + " " + seat.name + " " +
                              (task.empty() ? "" : name_of(task) + " ") + what});
  }

  static std::string numbered(const char* prefix, std::size_t n) {
    const std::string digits = std::to_string(n);
    return prefix + std::string(12 - digits.size(), '0') + digits;
  }
  void new_task(const Seat& seat, const Json& place) {
    const std::string id = numbered("bbbbbbbb-0000-4000-8003-", tasks_.size());
    tasks_.push_back(id);
    later(*seat.device, EntityKind::Task, id,
          {{"title", "task " + name_of(id)},
           {"project_id", place},
           {"list", place.is_null() ? "inbox" : "next"}});
  }

  // The tasks that the seat's person sees live in one of its places.
  std::vector<std::string> held(const Seat& seat) {
    std::vector<std::string> out;
    for (const std::string& task : tasks_) {
      Device& d = *seat.device;
      if (d.field(EntityKind::Task, task, "deleted") != 0) continue;
      const Json place = d.field(EntityKind::Task, task, "project_id");
      for (const Json& mine : seat.places)
        if (place == mine) out.push_back(task);
    }
    return out;
  }
  std::vector<std::string> live_steps(Device& d, const std::string& task) {
    return d.with([&](Store& s) {
      return s.conn
          .query_column<std::string>(
              "SELECT id FROM steps WHERE task_id = ?1 AND deleted = 0 ORDER BY id", {task})
          .value();
    });
  }

  // One sync run; now and then the server loses its reply to a push or fails a pull.
  void run(int op, const Seat& seat) {
    static const Json kFaults[] = {
        {{"path", "/v1/push"}, {"kind", "status"}, {"scope", "space"}, {"after_handler", true}},
        {{"path", "/v1/push"}, {"kind", "status"}, {"scope", "account"}, {"after_handler", true}},
        {{"path", "/v1/push"}, {"kind", "status"}, {"scope", "space"}},
        {{"path", "/v1/pull"}, {"kind", "status"}, {"scope", "space"}},
    };
    const bool faulty = pick(6) == 0;
    const Json& planned = kFaults[pick(std::size(kFaults))];
    if (faulty) fault(planned);
    wall(*seat.device);
    const auto report = run_sync(seat.device->shared(), with_space_steps(options(*seat.device)));
    server().faults().clear();
    if (!faulty) {
      EXPECT_TRUE(report) << report.error().full();
    }
    note(op, seat, "",
         std::string("sync") + (faulty ? " with fault " + json_compact(planned) : "") +
             (report ? "" : ": " + report.error().full()));
  }

  // The wall clock moves on a second for `d`; a device whose clock was set back reads it that
  // much behind.
  void wall(Device& d) {
    tick(d);
    if (&d == behind_) d.clock().set(now_ - behind_ms_);
  }

  virtual void one_operation(int op) {
    Seat& seat = seats_[pick(seats_.size())];
    Device& d = *seat.device;
    const std::size_t roll = pick(100);
    if (roll < 30) {
      if (off_ != &seat) run(op, seat);
      return;
    }
    if (roll < 32) {
      if (off_ == nullptr) {
        off_ = &seat;
        back_at_ = op + 20 + static_cast<int>(pick(40));
        note(op, seat, "", "off until #" + std::to_string(back_at_));
      }
      return;
    }
    if (roll >= 95) {
      if (tasks_.size() < kMostTasks) {
        const Json& place = seat.places[pick(seat.places.size())];
        new_task(seat, place);
        note(op, seat, tasks_.back(), "new in " + project_name(place));
      }
      return;
    }
    if (roll >= 86 && roll < 92) {
      wall(d);
      const auto undone = d.with([](Store& s) { return undo_last(s); });
      EXPECT_TRUE(undone) << undone.error().full();
      note(op, seat, "", "undo " + (undone && *undone ? **undone : std::string("nothing")));
      return;
    }
    const std::vector<std::string> mine = held(seat);
    if (mine.empty()) return;
    const std::string& task = mine[pick(mine.size())];
    const std::string value = "r" + std::to_string(op);
    const std::vector<std::string> steps = live_steps(d, task);
    const std::string step = steps.empty() ? "" : steps[pick(steps.size())];
    wall(d);
    if (roll < 44) {
      const Json& place = seat.places[pick(seat.places.size())];
      const Target target = place.is_null() ? Target::of(TargetKind::Inbox)
                                            : Target::project(place.get<std::string>());
      ASSERT_OK(d.with([&](Store& s) { return move_task(s, task, target); }));
      note(op, seat, task, "move to " + project_name(place));
    } else if (roll < 54) {
      d.write(EntityKind::Task, task, {{"title", value}});
      note(op, seat, task, "title " + value);
    } else if (roll < 61) {
      d.write(EntityKind::Task, task, {{"notes", value}});
      note(op, seat, task, "notes " + value);
    } else if (roll < 67) {
      const bool open = d.field(EntityKind::Task, task, "status") == "open";
      ASSERT_OK(d.with([&](Store& s) { return open ? complete(s, task) : reopen(s, task); }));
      note(op, seat, task, open ? "complete" : "reopen");
    } else if (roll < 73) {
      const std::string id = numbered("cccccccc-0000-4000-8003-", ++steps_made_);
      d.write(EntityKind::Step, id, {{"task_id", task}, {"title", value}});
      note(op, seat, task, "add step " + id.substr(24) + " " + value);
    } else if (step.empty()) {
      return;
    } else if (roll < 79) {
      d.write(EntityKind::Step, step, {{"title", value}});
      note(op, seat, task, "step " + step.substr(24) + " title " + value);
    } else if (roll < 83) {
      ASSERT_OK(d.with([&](Store& s) { return delete_step(s, step); }));
      note(op, seat, task, "delete step " + step.substr(24));
    } else if (roll < 86) {
      ASSERT_OK(d.with([&](Store& s) { return update_step(s, step, std::nullopt, true); }));
      note(op, seat, task, "tick step " + step.substr(24));
    } else {
      ASSERT_OK(d.with([&](Store& s) { return delete_task(s, task); }));
      note(op, seat, task, "delete");
    }
  }

  // What befalls the server or a device before operation `op`; nothing in the plain run.
  virtual void before_operation(int op) { (void)op; }
  // What is put right after the last operation, before the devices sync until quiet.
  virtual void before_settling() {}

  // The whole run, then every device syncs until quiet, and the copies are compared.
  void play() {
    for (int op = 0; op < kOperations; ++op) {
      if (off_ != nullptr && op >= back_at_) off_ = nullptr;
      before_operation(op);
      if (HasFatalFailure()) return;
      one_operation(op);
      if (HasFatalFailure()) return;
    }
    off_ = nullptr;
    before_settling();
    if (HasFatalFailure()) return;
    sync_until_quiet();
    const std::string differing = differences();
    EXPECT_TRUE(differing.empty()) << "seed " << GetParam() << ", copies that differ:\n"
                                   << differing;
  }

  // Every device syncs, round after round, until two rounds in a row nobody sent or received
  // anything.
  void sync_until_quiet() {
    int quiet = 0;
    for (int round = 0; round < 12 && quiet < 2; ++round) {
      std::uint64_t moved = 0;
      for (Seat& seat : seats_) {
        const SyncReport report = spaced(*seat.device);
        moved += report.sent + report.received;
      }
      quiet = moved == 0 ? quiet + 1 : 0;
    }
    EXPECT_EQ(quiet, 2) << "the devices still sent changes after 12 rounds";
  }

  // What differs between the copies that should be equal, one paragraph per task, with the
  // run's history; empty when all are equal.
  std::string differences() {
    std::map<std::string, std::string> found;  // task -> its differences
    const auto compare = [&](const std::vector<Seat*>& seats, const std::string& task,
                             CopyFields which, const std::string& scope) {
      const RowCopy first = task_copy(*seats.front()->device, task, which);
      for (std::size_t i = 1; i < seats.size(); ++i) {
        const std::string diff = copy_diff(first, task_copy(*seats[i]->device, task, which));
        if (!diff.empty())
          found[task] += scope + ", " + seats.front()->name + " | " + seats[i]->name + ":\n" + diff;
      }
      if (check_files_)
        for (const Seat* seat : seats)
          if (placed(*seat->device, task))
            for (const std::string& file : missing_files(*seat->device, task))
              found[task] +=
                  scope + ": the file of attachment " + file + " missing on " + seat->name + "\n";
    };
    // The devices of one account hold every task alike, private fields included.
    for (const std::string& task : tasks_)
      compare({&seats_[0], &seats_[1]}, task, CopyFields::All, "Alice");
    // A task live in a shared project on any device of its members is live there on all of
    // them, and alike; but for a member that took it to a place of its own (a private project,
    // the Inbox), live or deleted there: that copy is the member's alone from then on.
    // A project deleted on a device shares nothing there (an undo of its making deletes it): a
    // task filed under it is that member's own. Every member holds the project deleted alike.
    for (const auto& [project, members] : shares_) {
      const std::string scope = project_name(project);
      std::vector<Seat*> sharing;
      for (Seat* seat : members)
        if (project_live(*seat->device, project)) sharing.push_back(seat);
      if (!sharing.empty() && sharing.size() != members.size())
        found[project] += scope + ": the project deleted on some of its members only\n";
      for (const std::string& task : tasks_) {
        std::vector<Seat*> holders;
        bool anywhere = false;
        for (Seat* seat : sharing) {
          const std::optional<std::string> stored = stored_place(*seat->device, task);
          if (stored && (!shares_.contains(*stored) || !project_live(*seat->device, *stored)))
            continue;
          holders.push_back(seat);
          anywhere = anywhere || placed(*seat->device, task) == project;
        }
        if (!anywhere) continue;
        for (Seat* seat : holders)
          if (placed(*seat->device, task) != project)
            found[task] += scope + ": not live there on " + seat->name + "\n";
        compare(holders, task, CopyFields::Shared, scope);
      }
    }
    if (found.empty()) return "";
    std::ostringstream out;
    for (const auto& [task, text] : found) {
      out << name_of(task) << " (" << task << "), live";
      for (Seat& seat : seats_) {
        const std::optional<std::string> place = placed(*seat.device, task);
        out << " " << seat.name << ":" << (place ? project_name(*place) : "dead");
      }
      out << "\n" << text;
    }
    // What the run did to those tasks, with every sync, undo and device off between.
    out << "history:\n";
    for (const auto& [about, line] : log_)
      if (about.empty() || found.contains(about)) out << "  " << line << "\n";
    return out.str();
  }
  // A project's name for the report; null or "" is the Inbox.
  static std::string project_name(const Json& place) {
    const std::string id = place.is_string() ? place.get<std::string>() : "";
    if (id.empty()) return "Inbox";
    const std::map<std::string, std::string> names = {{kProject, "Garden"},
                                                      {kShed, "Shed"},
                                                      {kAttic, "Attic"},
                                                      {kOtherProject, "Private"},
                                                      {kBobsOwn, "Bob's own"}};
    const auto found = names.find(id);
    return found == names.end() ? id : found->second;
  }
  static bool project_live(Device& d, const std::string& project) {
    return d.field(EntityKind::Project, project, "deleted") == 0;
  }
  // The task's project on `d`, live or not ("" for the Inbox), or nothing when `d` lacks it.
  static std::optional<std::string> stored_place(Device& d, const std::string& task) {
    return d.with([&](Store& s) {
      return s.conn
          .query_optional_value<std::string>(
              "SELECT COALESCE(project_id, '') FROM tasks WHERE id = ?1", {task})
          .value();
    });
  }
  // The live attachments of the task on `d` whose file is not in its files folder.
  static std::vector<std::string> missing_files(Device& d, const std::string& task) {
    return d.with([&](Store& s) {
      std::vector<std::string> missing;
      const auto ids =
          s.conn
              .query_column<std::string>(
                  "SELECT id FROM attachments WHERE task_id = ?1 AND deleted = 0", {task})
              .value();
      for (const std::string& id : ids) {
        const auto path = attachment_path(s, d.files(), id);
        if (!path || !std::filesystem::exists(*path)) missing.push_back(id);
      }
      return missing;
    });
  }
  // Where the task is live on `d` ("" for the Inbox), or nothing when it is dead there.
  static std::optional<std::string> placed(Device& d, const std::string& task) {
    if (d.field(EntityKind::Task, task, "deleted") != 0) return std::nullopt;
    const Json place = d.field(EntityKind::Task, task, "project_id");
    return place.is_string() ? place.get<std::string>() : std::string();
  }

  std::vector<Seat> seats_;
  // Each shared project and the seats of its members.
  std::map<std::string, std::vector<Seat*>> shares_;
  // A device whose wall clock reads `behind_ms_` behind the others'; none in the plain run.
  Device* behind_ = nullptr;
  std::int64_t behind_ms_ = 0;
  // Whether every live attachment's file must be on every device that holds it.
  bool check_files_ = false;
  std::vector<std::string> tasks_;
  std::mt19937 random_;
  std::vector<std::pair<std::string, std::string>> log_;  // (task or "", what was done)
  const Seat* off_ = nullptr;
  int back_at_ = 0;
  std::size_t steps_made_ = 0;
};

// The seeds from BRINDO_CROSSING_SEEDS (e.g. "4,8" or "1-500"), for a run of the binary by hand,
// or else `chosen`.
inline std::vector<unsigned> crossing_seeds(std::vector<unsigned> chosen) {
  std::vector<unsigned> seeds;
  if (const char* listed = std::getenv("BRINDO_CROSSING_SEEDS")) {
    std::istringstream in(listed);
    for (std::string one; std::getline(in, one, ',');) {
      if (one.empty()) continue;
      const std::size_t dash = one.find('-');
      const unsigned first = static_cast<unsigned>(std::stoul(one.substr(0, dash)));
      const unsigned last = dash == std::string::npos
                                ? first
                                : static_cast<unsigned>(std::stoul(one.substr(dash + 1)));
      for (unsigned seed = first; seed <= last; ++seed) seeds.push_back(seed);
    }
  }
  return seeds.empty() ? chosen : seeds;
}

inline std::string seed_name(const ::testing::TestParamInfo<unsigned>& info) {
  return "seed" + std::to_string(info.param);
}

}  // namespace brindo::testing
