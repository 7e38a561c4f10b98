/*
 * Runs a sync server and two devices in one process and carries a filled project from one device
 * to the other. The timed steps build on each other and must keep their order: the join needs the
 * link that sharing gives, and the owner's next run follows the join so that there is a member to
 * hear of. A failing call ends the process through check(), so the exit code only has to judge
 * whether the member's row counts match what was written.
 */
#include "share_bench.h"

#include <cstdio>
#include <string>

#include "bench_parts.h"
#include "sync/share_create.h"
#include "sync/share_join.h"
#include "sync/shared_spaces.h"
#include "sync/sync_run.h"
#include "sync/sync_switch.h"
#include "sync_server/sync_server.h"

namespace brindo::bench {
namespace {

// Used both to place the steps and to work out how many to expect, so the two stay in agreement.
constexpr long kTasksPerStep = 4;

// The project with `tasks` tasks in it and a step on every fourth one; gives its id.
std::string fill_project(SharedStore& device, long tasks) {
  // The lock is held until the function returns, and one transaction takes every insert, so the
  // project is committed as a whole.
  auto store = check(lock_store(device), "locking");
  auto txn = check(begin_txn(*store, "Bench", TxnKind::Do), "begin");
  const std::string project =
      check(insert_row(txn, EntityKind::Project, {{"title", "Shared garden"}}), "project");
  for (long i = 0; i < tasks; ++i) {
    const std::string task =
        check(insert_row(txn, EntityKind::Task,
                         {{"title", "Task number " + std::to_string(i)},
                          {"notes", "Some notes that a real task might carry along with it."},
                          {"project_id", project}}),
              "task");
    // Counting starts at 0, so ten tasks get steps at 0, 4 and 8.
    if (i % kTasksPerStep == 0)
      check(insert_row(txn, EntityKind::Step, {{"task_id", task}, {"title", "A step"}}), "step");
  }
  check(commit_txn(std::move(txn)), "commit");
  return project;
}

long live_rows(SharedStore& device, const char* sql) {
  auto store = check(lock_store(device), "locking");
  return static_cast<long>(check(store->conn.query_value<std::int64_t>(sql), "counting"));
}

void print(const char* part, const Spent& spent) {
  std::printf("%-26s %.2f s (processor %.2f s)\n", part, spent.wall, spent.cpu);
}

}  // namespace

int run_share_bench(long tasks, const std::filesystem::path& dir, bool with_yardstick) {
  sync_server::ServerOptions options;
  options.port = 0;
  options.db_path = dir / "server.db";
  auto server = check(sync_server::SyncServer::start(options), "starting the sync server");

  Yardstick yardstick(dir / "yardstick.db", with_yardstick);

  SharedStore owner = open_device(dir / "owner.db");
  SharedStore member = open_device(dir / "member.db");
  const std::string project = fill_project(owner, tasks);
  // Neither device is given the other's code, so each enables sync for itself. The lock goes at
  // the end of each pass, before run_sync is handed the same store.
  for (SharedStore* device : {&owner, &member}) {
    auto store = check(lock_store(*device), "locking");
    check(enable_sync(*store, server->base_url(), std::nullopt), "enable");
  }
  const SyncRunOptions run = with_space_steps({});
  check(run_sync(owner, run), "the owner's first sync");
  check(run_sync(member, run), "the member's first sync");

  std::string link;
  const Spent share =
      timed([&] { link = check(create_share(owner, project, "Owner", run), "sharing"); });
  const Spent join = timed([&] { check(join_share(member, link, "Member", run), "joining"); });
  const Spent hears = timed([&] { check(run_sync(owner, run), "the owner's next sync"); });

  yardstick.finish();
  // Only tasks inside a project count; one that arrived without its project would leave the total
  // short.
  const long got_tasks =
      live_rows(member, "SELECT count(*) FROM tasks WHERE deleted = 0 AND project_id IS NOT NULL");
  const long got_steps = live_rows(member, "SELECT count(*) FROM steps WHERE deleted = 0");
  // Rounds up to match fill_project: ten tasks give (10 + 3) / 4 = 3 steps, and none give 0.
  const long want_steps = (tasks + kTasksPerStep - 1) / kTasksPerStep;

  std::printf("project of %ld tasks and %ld steps\n", tasks, want_steps);
  print("owner shares:", share);
  print("member joins:", join);
  print("owner hears of the member:", hears);
  print("all three:", {share.wall + join.wall + hears.wall, share.cpu + join.cpu + hears.cpu});
  std::printf("member holds %ld tasks and %ld steps\n", got_tasks, got_steps);
  yardstick.print("all three", share.wall + join.wall + hears.wall);
  server->stop();
  return got_tasks == tasks && got_steps == want_steps ? 0 : 1;
}

}  // namespace brindo::bench
