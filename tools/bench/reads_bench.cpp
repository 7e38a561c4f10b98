// Times the read side of the task model on a synthetic database of 100,000 tasks: the sidebar
// refresh (read_sidebar: the counts and the three row lists), each of those four read alone (as
// the assistant's tools read them), every list view, a search without hits, one task detail and
// the start-up fixes with nothing to fix, after a yardstick of the machine's speed at the time.
// Each figure is the median of several runs, next to the same read done by running the statements
// exactly as built (ReadPath::Plain, tests/core/model/read_paths.h) and the ratio of the two.
//
// Usage: brindo_bench_reads [database path [--tasks N] [--projects N] [--build-only] [--analyze]
//                            [--cache-mb N] [--mmap-mb N] [--without INDEX]...]
// Default: a fresh file in the temporary folder, removed afterwards; a given path is rebuilt
// and kept. --tasks builds N tasks instead of 100,000 and --projects N projects instead of 500
// (the rest of the shape unchanged), for the page benchmark's smaller databases and the page's
// tests of long lists. --analyze runs ANALYZE after building; --cache-mb sets
// the page cache of the benchmark's connection (SQLite's default is 2 MB); --mmap-mb lets SQLite
// map that much of the file instead of reading it; --without drops a read index, to see what it
// speeds up.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/model/counts.h"
#include "core/model/sidebar.h"
#include "core/model/startup_fixes.h"
#include "core/model/task_detail.h"
#include "core/model/task_row.h"
#include "core/model/views.h"
#include "core/store/meta_keys.h"
#include "core/store/store.h"
#include "must.h"
#include "read_paths.h"
#include "synthetic_tasks.h"

namespace {

using namespace brindo;
using bench::must;
using Clock = std::chrono::steady_clock;

// Median milliseconds of `runs` calls after one warm-up call.
double time_ms(const std::function<void()>& f, int runs) {
  f();
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    f();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

void row(const std::string& what, double fast, double plain, double target) {
  std::printf("%-24s %10.2f %12.2f %8.3f %8.0f  %s\n", what.c_str(), fast, plain, fast / plain,
              target, fast < target ? "ok" : "OVER");
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  // Anything but a path first (such as --help) would otherwise become a database file's name.
  if (argc >= 2 && argv[1][0] == '-') {
    std::fprintf(
        stderr,
        "usage: brindo_bench_reads [database path [--tasks N] [--projects N] [--build-only] "
        "[--analyze] [--cache-mb N] [--mmap-mb N] [--without INDEX]...]\n");
    return 2;
  }
  const bool temporary = argc < 2;
  const fs::path path =
      temporary ? fs::temp_directory_path() / "brindo-bench-reads.db" : fs::path(argv[1]);
  for (auto suffix : {"", "-wal", "-shm"}) fs::remove(path.string() + suffix);
  Store store = must(open_store(path.string()), "opening");

  bench::SyntheticShape shape;
  for (int i = 2; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--tasks") shape.tasks = std::stoi(argv[i + 1]);
    if (std::string(argv[i]) == "--projects") shape.projects = std::stoi(argv[i + 1]);
  }
  const auto built_at = Clock::now();
  const auto ids = must(bench::fill_synthetic(store, shape), "building");
  const double build_s = std::chrono::duration<double>(Clock::now() - built_at).count();
  auto count = [&](const char* sql) {
    return must(store.conn.query_value<std::int64_t>(sql), sql);
  };
  std::printf(
      "database: %lld tasks (%lld open, %lld live open), %lld projects, %lld areas, %lld "
      "contexts, %lld tag links, %lld steps; built in %.1f s\n",
      (long long)count("SELECT count(*) FROM tasks"),
      (long long)count("SELECT count(*) FROM tasks WHERE status = 'open'"),
      (long long)count("SELECT count(*) FROM tasks WHERE status = 'open' AND deleted = 0"),
      (long long)count("SELECT count(*) FROM projects"),
      (long long)count("SELECT count(*) FROM areas"),
      (long long)count("SELECT count(*) FROM contexts"),
      (long long)count("SELECT count(*) FROM task_contexts"),
      (long long)count("SELECT count(*) FROM steps"), build_s);
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--build-only") return 0;
    if (arg == "--tasks" || arg == "--projects") ++i;
    if (arg == "--analyze") must(store.conn.execute_batch("ANALYZE"), "analyze");
    if (arg == "--without" && i + 1 < argc)
      must(store.conn.execute_batch("DROP INDEX \"" + std::string(argv[++i]) + "\""),
           "dropping an index");
    if (arg == "--mmap-mb" && i + 1 < argc)
      must(store.conn.execute_batch("PRAGMA mmap_size = " +
                                    std::to_string(std::stoll(argv[++i]) * 1024 * 1024)),
           "mmap size");
    if (arg == "--cache-mb" && i + 1 < argc)
      must(store.conn.execute_batch("PRAGMA cache_size = -" +
                                    std::to_string(std::stoi(argv[++i]) * 1024)),
           "cache size");
  }
  const std::string day = shape.day;
  const int runs = 5;

  const double yardstick = time_ms(
      [&] {
        must(store.conn.query_rows(bench::kYardstickSql, {}, [](const Statement&) { return 0; }),
             "yardstick");
      },
      runs);
  std::printf("yardstick: the open tasks counted per list by SQLite in %.2f ms\n", yardstick);
  std::printf("%-24s %10s %12s %8s %8s\n", "read", "ms", "as built ms", "ratio", "target");
  auto sidebar = [&](ReadPath path) {
    return [&store, &day, path] { must(read_sidebar(store, day, path), "sidebar"); };
  };
  row("sidebar refresh", time_ms(sidebar(ReadPath::Fast), runs),
      time_ms(sidebar(ReadPath::Plain), 1), 25);
  const std::vector<std::pair<std::string, std::function<void(ReadPath)>>> parts = {
      {"counts alone", [&](ReadPath p) { must(view_counts(store, day, p), "counts"); }},
      {"area rows alone", [&](ReadPath p) { must(area_rows(store, p), "areas"); }},
      {"context rows alone", [&](ReadPath p) { must(context_rows(store, day, p), "contexts"); }},
      {"project rows alone", [&](ReadPath p) { must(project_rows(store, false, p), "projects"); }},
  };
  for (const auto& [name, f] : parts)
    row(name, time_ms([&] { f(ReadPath::Fast); }, runs), time_ms([&] { f(ReadPath::Plain); }, 1),
        25);

  std::vector<std::pair<std::string, View>> views;
  for (auto kind :
       {ViewKind::Inbox, ViewKind::Today, ViewKind::Next, ViewKind::Waiting, ViewKind::Scheduled,
        ViewKind::Someday, ViewKind::Reminders, ViewKind::Starred, ViewKind::Logbook})
    views.emplace_back(std::string(view_kind_name(kind)), View::of(kind));
  views.emplace_back("context", View::context(ids.context));
  views.emplace_back("area", View::area(ids.area));
  views.emplace_back("project", View::project(ids.project));
  views.emplace_back("search \"call\"", View::search("call"));
  for (const auto& [name, v] : views) {
    std::size_t rows = 0;
    auto read = [&, v = v](ReadPath path) {
      return [&, v, path] { rows = must(view(store, v, day, path), "view").size(); };
    };
    const double fast = time_ms(read(ReadPath::Fast), runs);
    const double plain = time_ms(read(ReadPath::Plain), 1);
    row("view " + name + " (" + std::to_string(rows) + ")", fast, plain,
        v.kind == ViewKind::Search ? 300 : 50);
  }
  // The Next list as the `view` command answers it: the rows and the JSON text made of them.
  // The fastest of many runs, as the writing of the text is small beside a loaded machine's
  // swings.
  const auto fastest_ms = [](const std::function<void()>& f) {
    double best = 1e300;
    for (int i = 0; i < 15; ++i) {
      const auto start = Clock::now();
      f();
      best =
          std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
  };
  std::size_t reply_bytes = 0;
  const double next_read =
      fastest_ms([&] { must(view(store, View::of(ViewKind::Next), day), "view"); });
  double next_text = 1e300;
  for (int i = 0; i < 15; ++i) {
    auto rows = must(view(store, View::of(ViewKind::Next), day), "view");
    const auto start = Clock::now();
    Json out = Json::array();
    for (TaskRow& r : rows) out.push_back(to_json(std::move(r)));
    reply_bytes = json_compact(out).size();
    next_text = std::min(next_text,
                         std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  const double command_ratio = (next_read + next_text) / next_read;
  std::printf(
      "%-24s %10.2f %12.2f %8.3f %8.1f  %s (the read, then %.2f ms for %zu bytes of "
      "text)\n",
      "view next as JSON text", next_read + next_text, next_read, command_ratio, 1.3,
      command_ratio <= 1.3 ? "ok" : "OVER", next_text, reply_bytes);
  auto no_hits = [&](ReadPath path) {
    return [&, path] { must(view(store, View::search("qqzzqq"), day, path), "search"); };
  };
  row("search, no hits", time_ms(no_hits(ReadPath::Fast), runs),
      time_ms(no_hits(ReadPath::Plain), 1), 300);
  const double detail = time_ms([&] { must(task_detail(store, ids.task), "detail"); }, runs);
  row("task detail", detail, detail, 50);

  // The start-up fixes when there is nothing to fix, as at almost every start: the device's
  // order is already adopted, and the warm-up call moves what the synthetic Inbox holds.
  must(meta_set(store, meta_key::kManualOrder, std::string("1")), "manual order mark");
  const double fixes = time_ms(
      [&] {
        must(move_project_tasks_out_of_inbox(store), "start-up fix");
        must(adopt_manual_order(store), "start-up fix");
      },
      runs);
  row("start-up fixes", fixes, fixes, 10);

  store = Store{};
  if (temporary)
    for (auto suffix : {"", "-wal", "-shm"}) fs::remove(path.string() + suffix);
  return 0;
}
