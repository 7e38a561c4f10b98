/*
 * Fills a database with generated rows by running one seeded random generator through a series of
 * draws. Areas, projects and contexts go in first and leave their ids in vectors; tasks then pick
 * from these, so the loops can't change places. Links, steps and completions follow their task,
 * while counters note what open tasks use and later give the returned ids. The draws share one
 * generator, so adding, dropping or moving one changes what later rows get for the same seed.
 */
#include "synthetic_tasks.h"
#include "core/store/meta_keys.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <vector>

namespace brindo::bench {

namespace {

// Repeatable for one seed only with the same standard library: the standard fixes what mt19937
// yields, but not how the distributions turn it into ints and doubles.
class Gen {
 public:
  explicit Gen(std::uint32_t seed) : rng_(seed) {}
  // Gives 0 to n - 1; `n` has to be at least 1, or the range would be empty.
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  // `v` must not be empty, as that would call below(0). The result refers into `v`, so it lasts
  // only until the vector changes.
  template <class T>
  const T& pick(const std::vector<T>& v) {
    return v[below(static_cast<int>(v.size()))];
  }

 private:
  std::mt19937 rng_;
};

// The day `offset` days from 2030-01-10-like `day` (only the day of month moves; offsets are
// kept within the month or pushed to far years).
std::string shift(const std::string& day, int offset) {
  int y = 0, m = 0, d = 0;
  std::sscanf(day.c_str(), "%d-%d-%d", &y, &m, &d);
  d += offset;
  // Every month counts as 28 days, so the day exists in any month, but distances aren't true
  // calendar ones. From 2030-01-10, -40 gives day -30, then 26 after two steps, with month -1
  // becoming 11 of 2029: 2029-11-26. Days go first because they move the month.
  while (d < 1) {
    d += 28;
    --m;
  }
  while (d > 28) {
    d -= 28;
    ++m;
  }
  while (m < 1) {
    m += 12;
    --y;
  }
  while (m > 12) {
    m -= 12;
    ++y;
  }
  char out[16];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d", y, m, d);
  return out;
}

// Each field wraps on its own, so a larger `n` isn't always a later time: stamp(11) is in
// December, stamp(12) in January. Values repeat only after 25200, so smaller `n` from 0 up are all
// distinct.
std::string stamp(int n) {
  char out[32];
  std::snprintf(out, sizeof out, "2029-%02d-%02dT%02d:%02d:%02dZ", 1 + n % 12, 1 + n % 28, n % 24,
                n % 60, (n / 60) % 60);
  return out;
}

const std::vector<std::string> kWords = {"call",  "write", "plan",   "fix",   "buy",  "email",
                                         "read",  "check", "review", "draft", "book", "pay",
                                         "clean", "order", "ask",    "send",  "sort", "file"};

}  // namespace

Result<SyntheticIds> fill_synthetic(Store& store, const SyntheticShape& shape) {
  Gen g(shape.seed);
  auto& c = store.conn;
  // Without a transaction SQLite would commit each insert on its own. BEGIN fails if the
  // connection already has one open.
  BRINDO_TRY(c.execute_batch("BEGIN"));
  if (!shape.person.empty())
    BRINDO_TRY(c.execute("INSERT OR REPLACE INTO meta (key, value) VALUES (?1, ?2)",
                         {meta_key::kPerson, shape.person}));

  std::vector<std::string> areas, projects, contexts, people = {"me", "ann", "bob", ""};
  auto area_stmt = BRINDO_TRY(c.prepare(
      "INSERT INTO areas (id, title, sort, created_at, deleted, icon) VALUES (?1, ?2, ?3, ?4, ?5, "
      "?6)"));
  for (int i = 0; i < shape.areas; ++i) {
    areas.push_back("area-" + std::to_string(i));
    // Titles collide on purpose-built cycles of 14 and 7: areas 0 and 14 are both "area 0", while
    // area 7 is "Area 0", differing only in case.
    BRINDO_TRY(area_stmt.execute({areas.back(), (i % 2 ? "Area " : "area ") + std::to_string(i % 7),
                                  i, stamp(i), g.chance(0.1) ? 1 : 0,
                                  g.chance(0.5) ? SqlArg("icon") : SqlArg(nullptr)}));
  }
  auto project_stmt = BRINDO_TRY(c.prepare(
      "INSERT INTO projects (id, title, area_id, status, sort, completed_at, created_at, deleted, "
      "icon) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"));
  const std::vector<std::string> statuses = {"active",  "active", "active",
                                             "someday", "done",   "dropped"};
  for (int i = 0; i < shape.projects; ++i) {
    projects.push_back("proj-" + std::to_string(i));
    const auto& status = g.pick(statuses);
    BRINDO_TRY(project_stmt.execute(
        {projects.back(), "Project " + g.pick(kWords) + " " + std::to_string(i),
         g.chance(0.7) ? SqlArg(g.pick(areas)) : SqlArg(nullptr), status, g.below(50),
         status == "done" ? SqlArg(stamp(i)) : SqlArg(nullptr), stamp(i), g.chance(0.05) ? 1 : 0,
         nullptr}));
    // These draws are made only with the flag on, so the same seed gives different later rows with
    // it on and off.
    if (shape.assignees)
      for (const auto& person : {"ann", "bob"})
        if (g.chance(0.3))
          BRINDO_TRY(c.execute(
              "INSERT INTO members (id, project_id, person, name, created_at, deleted) VALUES "
              "(?1, ?2, ?3, ?4, ?5, ?6)",
              {projects.back() + ":" + person, projects.back(), person,
               std::string(person) + " name", stamp(i), g.chance(0.2) ? 1 : 0}));
  }
  auto context_stmt = BRINDO_TRY(c.prepare(
      "INSERT INTO contexts (id, name, sort, created_at, deleted) VALUES (?1, ?2, ?3, ?4, ?5)"));
  for (int i = 0; i < shape.contexts; ++i) {
    contexts.push_back("ctx-" + std::to_string(i));
    BRINDO_TRY(context_stmt.execute({contexts.back(),
                                     i % 5 == 0 ? "at " + g.pick(kWords) : "@" + g.pick(kWords),
                                     g.below(10), stamp(i), g.chance(0.1) ? 1 : 0}));
  }

  auto task_stmt = BRINDO_TRY(c.prepare(
      "INSERT INTO tasks (id, title, notes, list, project_id, area_id, waiting_for, due, "
      "defer_until, reminder_at, later, important, urgent, assignee, my_day, recurrence, status, "
      "completed_at, sort, created_at, deleted, today_sort) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
      "?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22)"));
  auto link_stmt = BRINDO_TRY(c.prepare(
      "INSERT OR IGNORE INTO task_contexts (id, task_id, context_id, created_at, deleted) VALUES "
      "(?1, ?2, ?3, ?4, ?5)"));
  auto step_stmt = BRINDO_TRY(c.prepare(
      "INSERT INTO steps (id, task_id, title, done, sort, created_at, deleted) VALUES (?1, ?2, ?3, "
      "?4, ?5, ?6, ?7)"));
  auto completion_stmt = BRINDO_TRY(c.prepare(
      "INSERT INTO completions (id, task_id, completed_at, due, created_at, deleted) VALUES (?1, "
      "?2, ?3, ?4, ?5, ?6)"));
  const std::vector<std::string> lists = {"inbox",   "next",    "next",     "next",
                                          "waiting", "someday", "reminders"};
  const std::vector<int> near = {-40, -3, -1, 0, 1, 2, 5, 30};
  std::map<std::string, int> context_use, area_use, project_use;
  SyntheticIds ids;
  int best_task = -1;
  std::int64_t step_n = 0, completion_n = 0;
  for (int i = 0; i < shape.tasks; ++i) {
    const std::string id = "task-" + std::to_string(i);
    const bool open = g.chance(shape.open_share);
    const std::string status = open ? "open" : (g.chance(0.9) ? "done" : "dropped");
    const bool in_project = g.chance(0.6);
    const std::string project = in_project ? g.pick(projects) : "";
    const bool has_due = g.chance(0.15);
    const bool has_defer = g.chance(0.1);
    // A tenth of the wanted dates are far ones, split evenly between past and future; the rest lie
    // -40 to 30 days from `shape.day`. With 15% of tasks wanting a due date, about 1.5% get a far
    // one.
    const auto day_or_far = [&](bool wanted) -> std::optional<std::string> {
      if (!wanted) return std::nullopt;
      if (g.chance(0.1)) return g.chance(0.5) ? "2000-01-01" : "2999-01-01";
      return shift(shape.day, g.pick(near));
    };
    const auto due = day_or_far(has_due);
    const auto defer = day_or_far(has_defer);
    std::string assignee;
    // `people` holds an empty name, which leaves the task unassigned. The insert below writes an
    // empty assignee as NULL, or about once in a hundred as an empty string.
    if (shape.assignees && in_project && g.chance(0.05)) assignee = g.pick(people);
    const std::string my_day = g.chance(0.03) ? shift(shape.day, g.chance(0.7) ? 0 : -1) : "";
    const bool deleted = g.chance(0.03);
    const std::string title = g.pick(kWords) + " " + g.pick(kWords) + " " + std::to_string(i);
    const std::string list = g.pick(lists);
    const std::string area = !in_project && g.chance(0.3) ? g.pick(areas) : "";
    // Braced values are evaluated left to right, so the draws follow the column order. `sort` is
    // stored as drawn or divided by 4, so 8 becomes 8 or 2, and a few recurrences are "bad", which
    // isn't JSON.
    BRINDO_TRY(task_stmt.execute(
        {id,
         title,
         g.chance(0.2) ? "notes about " + g.pick(kWords) : std::string(),
         list,
         in_project ? SqlArg(project) : SqlArg(nullptr),
         area.empty() ? SqlArg(nullptr) : SqlArg(area),
         list == "waiting" && g.chance(0.7) ? SqlArg("Someone " + g.pick(kWords)) : SqlArg(nullptr),
         due,
         defer,
         g.chance(0.05) ? SqlArg(shift(shape.day, 1) + "T09:00") : SqlArg(nullptr),
         g.chance(0.85) ? 1 : 0,
         g.chance(0.08) ? 1 : 0,
         g.chance(0.03) ? 1 : 0,
         assignee.empty() && !g.chance(0.01) ? SqlArg(nullptr) : SqlArg(assignee),
         my_day.empty() ? SqlArg(nullptr) : SqlArg(my_day),
         g.chance(0.04) ? SqlArg(R"({"kind":"weekly","interval":1,"daysOfWeek":["monday"]})")
                        : (g.chance(0.005) ? SqlArg("bad") : SqlArg(nullptr)),
         status,
         status == "done" ? SqlArg(stamp(i) + "") : SqlArg(nullptr),
         static_cast<double>(g.below(shape.sort_values)) / (g.chance(0.5) ? 1.0 : 4.0),
         stamp(g.below(shape.created_stamps)),
         deleted ? 1 : 0,
         g.chance(0.02) ? SqlArg(g.below(10)) : SqlArg(nullptr)}));
    if (open && !deleted) {
      if (in_project) ++project_use[project];
      if (!area.empty()) ++area_use[area];
    }
    int task_links = 0, task_steps = 0;
    // About `links_per_task` links and `steps_per_task` steps on average.
    const auto how_many = [&](double mean) {
      // The three chances add up to `mean`: 0.45 gives 0.3 + 0.1 + 0.05. This holds up to a mean
      // of 1.5, where the first chance reaches 1; the count never exceeds 3.
      return int(g.chance(mean * 2 / 3)) + int(g.chance(mean * 2 / 9)) + int(g.chance(mean / 9));
    };
    for (int k = 0, n = how_many(shape.links_per_task); k < n; ++k) {
      const auto& ctx = g.pick(contexts);
      // The id joins task and context, so picking a context twice repeats the id; OR IGNORE skips
      // such a row where it breaks a uniqueness rule, instead of failing the fill.
      BRINDO_TRY(link_stmt.execute({id + ":" + ctx, id, ctx, stamp(i), g.chance(0.05) ? 1 : 0}));
      if (open) ++context_use[ctx];
      ++task_links;
    }
    for (int k = 0, n = how_many(shape.steps_per_task); k < n; ++k) {
      BRINDO_TRY(step_stmt.execute({"step-" + std::to_string(step_n++), id,
                                    "step " + g.pick(kWords), g.chance(0.4) ? 1 : 0, g.below(5),
                                    stamp(g.below(100)), g.chance(0.05) ? 1 : 0}));
      ++task_steps;
    }
    // About one task in a hundred, whatever its status, gets 1 to 40 completions. `-k % 20` runs
    // from 0 down to -19 and starts over, so k = 25 is due 5 days before `shape.day`.
    if (g.chance(0.01))
      for (int k = 0, n = 1 + g.below(40); k < n; ++k)
        BRINDO_TRY(
            completion_stmt.execute({"done-" + std::to_string(completion_n++), id,
                                     g.chance(0.05) ? SqlArg(nullptr) : SqlArg(stamp(k)),
                                     shift(shape.day, -k % 20), stamp(k), g.chance(0.05) ? 1 : 0}));
    // The first match stays: `best_task` only records that one was found.
    if (best_task < 0 && task_links >= 1 && task_steps >= 2 && open) {
      best_task = i;
      ids.task = id;
    }
  }
  if (ids.task.empty()) ids.task = "task-0";
  // Only a strictly higher count wins and the map goes in text order, so on a tie "area-10" beats
  // "area-2". With nothing counted the first id is returned, or an empty string if there are none.
  auto busiest = [](const std::map<std::string, int>& use, const std::vector<std::string>& all) {
    std::string best = all.empty() ? std::string() : all.front();
    int most = -1;
    for (auto& [key, n] : use)
      if (n > most) most = n, best = key;
    return best;
  };
  ids.context = busiest(context_use, contexts);
  ids.area = busiest(area_use, areas);
  ids.project = busiest(project_use, projects);
  // Written last because it needs the task chosen above.
  BRINDO_TRY(
      c.execute("INSERT INTO attachments (id, task_id, name, path, size, created_at, deleted) "
                "VALUES ('att-1', "
                "?1, 'a.txt', 'att-1/a.txt', 10, ?2, 0)",
                {ids.task, stamp(1)}));
  BRINDO_TRY(c.execute_batch("COMMIT"));
  return ids;
}

}  // namespace brindo::bench
