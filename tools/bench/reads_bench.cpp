// Times the read side of the task model on a synthetic database of 100,000 tasks: the sidebar
// refresh (read_sidebar: the counts and the three row lists), each of those four read alone (as
// the assistant's tools read them), every list view, a search without hits and one task detail,
// after a yardstick of the machine's speed at the time. Each figure is the median of several
// runs, next to the same read done by running the statements exactly as built (ReadPath::Plain)
// and the ratio of the two.
//
// Usage: brindo_bench_reads [database path [--build-only] [--analyze] [--cache-mb N]
//                            [--mmap-mb N]]
// Default: a fresh file in the temporary folder, removed afterwards; a given path is rebuilt
// and kept. --analyze runs ANALYZE after building; --cache-mb sets the page cache of the
// benchmark's connection (SQLite's default is 2 MB); --mmap-mb lets SQLite map that much of
// the file instead of reading it.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/model/counts.h"
#include "core/model/sidebar.h"
#include "core/model/task_detail.h"
#include "core/model/views.h"
#include "core/store/store.h"
#include "synthetic_tasks.h"

namespace {

using namespace brindo;
using Clock = std::chrono::steady_clock;

template <class T>
T must(Result<T> r, const char* what) {
  if (!r) {
    std::fprintf(stderr, "%s: %s\n", what, r.error().full().c_str());
    std::exit(1);
  }
  return std::move(*r);
}

void must(Status r, const char* what) {
  if (!r) {
    std::fprintf(stderr, "%s: %s\n", what, r.error().full().c_str());
    std::exit(1);
  }
}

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
  const bool temporary = argc < 2;
  const fs::path path = temporary ? fs::temp_directory_path() / "brindo-bench-reads.db"
                                  : fs::path(argv[1]);
  for (auto suffix : {"", "-wal", "-shm"}) fs::remove(path.string() + suffix);
  Store store = must(open_store(path.string()), "opening");

  bench::SyntheticShape shape;
  const auto built_at = Clock::now();
  const auto ids = must(bench::fill_synthetic(store, shape), "building");
  const double build_s = std::chrono::duration<double>(Clock::now() - built_at).count();
  auto count = [&](const char* sql) { return must(store.conn.query_value<std::int64_t>(sql), sql); };
  std::printf(
      "database: %lld tasks (%lld open, %lld live open), %lld projects, %lld areas, %lld "
      "contexts, %lld tag links, %lld steps; built in %.1f s\n",
      (long long)count("SELECT count(*) FROM tasks"),
      (long long)count("SELECT count(*) FROM tasks WHERE status = 'open'"),
      (long long)count("SELECT count(*) FROM tasks WHERE status = 'open' AND deleted = 0"),
      (long long)count("SELECT count(*) FROM projects"), (long long)count("SELECT count(*) FROM areas"),
      (long long)count("SELECT count(*) FROM contexts"),
      (long long)count("SELECT count(*) FROM task_contexts"),
      (long long)count("SELECT count(*) FROM steps"), build_s);
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--build-only") return 0;
    if (arg == "--analyze") must(store.conn.execute_batch("ANALYZE"), "analyze");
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

  // A yardstick for the machine's speed at the time of the run, whose figures swing between
  // runs on a shared machine: the open tasks counted per list, straight from SQLite.
  const double yardstick = time_ms(
      [&] {
        must(store.conn.query_rows(
                 "SELECT list, count(*) FROM tasks WHERE deleted = 0 AND status = 'open' GROUP BY "
                 "list",
                 {}, [](const Statement&) { return 0; }),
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
  for (auto kind : {ViewKind::Inbox, ViewKind::Today, ViewKind::Next, ViewKind::Waiting,
                    ViewKind::Scheduled, ViewKind::Someday, ViewKind::Reminders, ViewKind::Starred,
                    ViewKind::Logbook})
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
  auto no_hits = [&](ReadPath path) {
    return [&, path] { must(view(store, View::search("qqzzqq"), day, path), "search"); };
  };
  row("search, no hits", time_ms(no_hits(ReadPath::Fast), runs),
      time_ms(no_hits(ReadPath::Plain), 1), 300);
  const double detail = time_ms([&] { must(task_detail(store, ids.task), "detail"); }, runs);
  row("task detail", detail, detail, 50);

  store = Store{};
  if (temporary)
    for (auto suffix : {"", "-wal", "-shm"}) fs::remove(path.string() + suffix);
  return 0;
}
