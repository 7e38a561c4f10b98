#pragma once
// A synthetic task database for benchmarks and for checks that two ways of reading give the
// same rows: areas, projects (some deleted, some not active), contexts, tasks spread over every
// list, status and date case around a given day, context links, steps, completions, members
// and attachments. Rows are written straight into the tables in one transaction; the same seed
// gives the same rows.

#include <cstdint>
#include <string>

#include "core/base/error.h"
#include "core/store/store.h"

namespace brindo::bench {

struct SyntheticShape {
  std::uint32_t seed = 1;
  int tasks = 100000;
  double open_share = 0.3;  // of the tasks
  int projects = 500;
  int areas = 20;
  int contexts = 30;
  double links_per_task = 0.45;
  double steps_per_task = 0.45;
  // Give some tasks to members of their project (and write member rows); none when false.
  bool assignees = false;
  // Value of meta `person`; empty leaves the key out.
  std::string person;
  // Tasks draw `sort` from this many values (halved or quartered at random) and `created_at`
  // from this many stamps; small numbers make ties in the order of a project's tasks.
  int sort_values = 2000;
  int created_stamps = 5000;
  // The day the dates are spread around ("YYYY-MM-DD").
  std::string day = "2030-01-10";
};

// The ids of a few rows worth reading: the busiest context, area and project, and a task with
// steps, tags and completions.
struct SyntheticIds {
  std::string context;
  std::string area;
  std::string project;
  std::string task;
};

[[nodiscard]] Result<SyntheticIds> fill_synthetic(Store& store, const SyntheticShape& shape);

}  // namespace brindo::bench
