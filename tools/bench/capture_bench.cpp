// Times a capture on a synthetic database of 100,000 tasks, next to the cheapest transaction
// that writes the same rows on the same tables and indexes: the whole task row, six change rows
// and the transaction row, one prepared INSERT each. The two run in turn, so that a shared
// machine's swings touch both alike. Then what a person waits for after a capture: the capture
// and the re-read of the sidebar, the Inbox and its completed tasks, as the page does.
//
// Usage: brindo_bench_capture [--runs N] [--without INDEX]... [--autocheckpoint]
// Checkpoints are off the writing connection, as in the desktop application: a thread of its
// own runs a passive checkpoint every second. --autocheckpoint leaves SQLite's automatic
// checkpoints on, on the command's path. --without drops a read index first, to see what it
// costs a capture.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "core/base/uuid.h"
#include "core/model/capture.h"
#include "core/model/sidebar.h"
#include "core/model/views.h"
#include "core/store/store.h"
#include "must.h"
#include "synthetic_tasks.h"

namespace {

using namespace brindo;
using bench::must;
using Clock = std::chrono::steady_clock;

double elapsed_us(Clock::time_point since) {
  return std::chrono::duration<double, std::micro>(Clock::now() - since).count();
}

struct Summary {
  double mean = 0, p50 = 0, p99 = 0, max = 0;
};

Summary summarise(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  const auto at = [&](double q) { return us[std::min(us.size() - 1, std::size_t(q * us.size()))]; };
  return {std::accumulate(us.begin(), us.end(), 0.0) / us.size(), at(0.5), at(0.99), us.back()};
}

void print(const char* what, const Summary& s) {
  std::printf("%-34s %9.0f %9.0f %9.0f %9.0f\n", what, s.mean, s.p50, s.p99, s.max);
}

// The cheapest writing of one captured task: its row with every column, the change rows a
// capture logs and the transaction row, each through a statement prepared once.
class OptimalCapture {
 public:
  explicit OptimalCapture(Store& store)
      : store_(store),
        task_(must(store.conn.prepare(
                       "INSERT INTO tasks (id, title, notes, list, project_id, area_id, "
                       "waiting_for, due, defer_until, reminder_at, reminder_seen, later, "
                       "important, urgent, assignee, my_day, recurrence, status, completed_at, "
                       "sort, created_at, deleted, today_sort) VALUES (?1, ?2, '', 'inbox', NULL, "
                       "NULL, NULL, NULL, NULL, NULL, NULL, 1, 0, 0, NULL, NULL, NULL, 'open', "
                       "NULL, ?3, ?4, 0, NULL)"),
                   "preparing")),
        change_(must(store.conn.prepare(
                         "INSERT INTO changes (txn, hlc, device, entity, entity_id, field, old, "
                         "new) VALUES (?1, ?2, ?3, 'task', ?4, ?5, ?6, ?7)"),
                     "preparing")),
        txn_(must(store.conn.prepare(
                      "INSERT INTO txns (id, seq, label, kind, reverts, device, hlc) VALUES (?1, "
                      "?2, ?3, 'do', NULL, ?4, ?5)"),
                  "preparing")) {}

  void run(int n) {
    const std::string id = new_uuid();
    const std::string txn = new_uuid();
    const std::string title = "Optimal " + std::to_string(n);
    const std::string created = store_.now_rfc3339();
    const std::string hlc = "0000000000000-00000-" + store_.device_id;
    must(store_.conn.execute_batch("BEGIN IMMEDIATE"), "begin");
    must(task_.execute({id, title, 1.0 + n, created}), "task row");
    const std::pair<const char*, std::string> fields[] = {{"created_at", "\"" + created + "\""},
                                                          {"title", "\"" + title + "\""},
                                                          {"list", "\"inbox\""},
                                                          {"sort", std::to_string(n)},
                                                          {"status", "\"open\""},
                                                          {"deleted", "0"}};
    for (const auto& [field, value] : fields)
      must(change_.execute({txn, hlc, store_.device_id, id, field, "null", value}), "change row");
    // Negative numbers leave the store's own transaction numbering alone.
    must(txn_.execute({txn, -1 - n, "Add \"" + title + "\"", store_.device_id, hlc}), "txn row");
    must(store_.conn.execute_batch("COMMIT"), "commit");
  }

 private:
  Store& store_;
  Statement task_;
  Statement change_;
  Statement txn_;
};

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  int runs = 1000;
  bool autocheckpoint = false;
  std::vector<std::string> without;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc)
      runs = std::stoi(argv[++i]);
    else if (arg == "--without" && i + 1 < argc)
      without.emplace_back(argv[++i]);
    else if (arg == "--autocheckpoint")
      autocheckpoint = true;
    else {
      std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  const fs::path path = fs::temp_directory_path() / "brindo-bench-capture.db";
  const auto remove_files = [&] {
    for (auto suffix : {"", "-wal", "-shm"}) fs::remove(path.string() + suffix);
  };
  remove_files();
  Store store = must(open_store(path.string()), "opening");
  bench::SyntheticShape shape;
  must(bench::fill_synthetic(store, shape), "building");
  for (const auto& index : without)
    must(store.conn.execute_batch("DROP INDEX \"" + index + "\""), "dropping an index");
  must(store.conn.execute_batch("PRAGMA wal_checkpoint(TRUNCATE)"), "checkpoint");

  std::atomic<bool> done = false;
  std::thread checkpoints;
  if (!autocheckpoint) {
    must(disable_autocheckpoint(store), "checkpoints off");
    checkpoints = std::thread([&] {
      while (!done) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        must(checkpoint_wal(path.string()), "checkpoint");
      }
    });
  }

  const double yardstick = [&] {
    std::vector<double> us;
    for (int i = 0; i < 6; ++i) {
      const auto start = Clock::now();
      must(store.conn.query_rows(bench::kYardstickSql, {}, [](const Statement&) { return 0; }),
           "yardstick");
      us.push_back(elapsed_us(start));
    }
    return summarise(us).p50 / 1000;
  }();
  std::printf("yardstick: the open tasks counted per list by SQLite in %.2f ms\n", yardstick);
  std::printf("checkpoints: %s; dropped indexes: %zu\n",
              autocheckpoint ? "SQLite's automatic ones, on the writing connection"
                             : "a passive one every second on a thread of its own",
              without.size());

  // Pages written to the log: a measure of what the indexes cost that no load changes.
  const auto pages_written = [&] {
    int now = 0, high = 0;
    sqlite3_db_status(store.conn.handle(), SQLITE_DBSTATUS_CACHE_WRITE, &now, &high, 0);
    return now;
  };
  OptimalCapture optimal(store);
  std::vector<double> optimal_us, capture_us;
  long optimal_pages = 0, capture_pages = 0;
  for (int i = 0; i < runs; ++i) {
    int pages = pages_written();
    auto start = Clock::now();
    optimal.run(i);
    optimal_us.push_back(elapsed_us(start));
    optimal_pages += pages_written() - pages;
    pages = pages_written();
    start = Clock::now();
    must(capture(store, "Captured " + std::to_string(i), Placement{}), "capture");
    capture_us.push_back(elapsed_us(start));
    capture_pages += pages_written() - pages;
  }
  const Summary best = summarise(optimal_us);
  const Summary ours = summarise(capture_us);
  std::printf("%-34s %9s %9s %9s %9s\n", "us", "mean", "p50", "p99", "max");
  print("optimal transaction", best);
  print("capture", ours);
  std::printf("pages written per transaction: optimal %.2f, capture %.2f\n",
              double(optimal_pages) / runs, double(capture_pages) / runs);
  std::printf(
      "capture / optimal: mean %.2f (target 1.2), p99 %.2f; capture p99 %.2f ms "
      "(target 2)\n",
      ours.mean / best.mean, ours.p99 / best.p99, ours.p99 / 1000);

  // A capture and the page's re-read after it.
  const std::string day = shape.day;
  std::vector<double> waits;
  for (int i = 0; i < std::max(20, runs / 10); ++i) {
    const auto start = Clock::now();
    must(capture(store, "Waited " + std::to_string(i), Placement{}), "capture");
    must(read_sidebar(store, day), "sidebar");
    must(view(store, View::of(ViewKind::Inbox), day), "inbox");
    must(completed(store, View::of(ViewKind::Inbox), day), "completed");
    waits.push_back(elapsed_us(start));
  }
  const Summary wait = summarise(waits);
  std::printf("capture and re-read: p50 %.2f ms, %.2f ms at a 2.1 ms yardstick (target 25)\n",
              wait.p50 / 1000, wait.p50 / 1000 * 2.1 / yardstick);

  done = true;
  if (checkpoints.joinable()) checkpoints.join();
  store = Store{};
  remove_files();
  return 0;
}
