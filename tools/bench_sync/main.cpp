// Syncs 100,000 changes from one device to another through a sync server on a loopback port
// and prints how long each part took and how many bytes went over the wire. Beside it, the
// yardstick of the read benchmarks (the open tasks counted per list on a synthetic database of
// 100,000 tasks), timed before and after the sync, so that a shared machine's swings can be
// taken out: the sync's time is also given at the yardstick's reference speed of 2.1 ms.
// Checkpoints are off the devices' connections, as in the desktop application, where a thread
// of its own runs one every 30 seconds; --autocheckpoint leaves SQLite's automatic ones on, on
// the sync's path. --spaces gives both runs the shared projects' steps, as the application's
// sync does (there is no shared project: their share of the cost is the checks that find
// none). With --share TASKS it times instead one person sharing a project of TASKS
// tasks and another joining it (share_bench.h). --no-yardstick leaves the yardstick out, for a
// run under a profiler.
//
//   brindo-bench-sync [--no-yardstick] [--autocheckpoint] [--spaces] [CHANGES]
//   brindo-bench-sync [--no-yardstick] --share TASKS

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "bench_parts.h"
#include "share_bench.h"
#include "sync/shared_spaces.h"
#include "sync/sync_run.h"
#include "sync/sync_switch.h"
#include "sync_server/sync_server.h"

namespace {

using namespace brindo;
using namespace brindo::bench;
namespace fs = std::filesystem;

// Counts the bytes of every request body and reply body passing through.
class CountingTransport final : public HttpTransport {
 public:
  explicit CountingTransport(std::shared_ptr<HttpTransport> inner) : inner_(std::move(inner)) {}
  Result<HttpResponse> send(const HttpRequest& request) override {
    ++requests;
    if (request.body) sent += request.body->size();
    auto reply = inner_->send(request);
    if (reply) received += reply->body.size();
    return reply;
  }
  std::uint64_t requests = 0, sent = 0, received = 0;

 private:
  std::shared_ptr<HttpTransport> inner_;
};

}  // namespace

int main(int argc, char** argv) {
  bool autocheckpoint = false;
  bool spaces = false;
  bool with_yardstick = true;
  long changes = 100'000;
  long shared_tasks = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--autocheckpoint")
      autocheckpoint = true;
    else if (arg == "--no-yardstick")
      with_yardstick = false;
    else if (arg == "--spaces")
      spaces = true;
    else if (arg == "--share" && i + 1 < argc)
      shared_tasks = std::atol(argv[++i]);
    else
      changes = std::atol(arg.c_str());
  }
  const fs::path dir =
      fs::temp_directory_path() / ("brindo-bench-sync-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  if (shared_tasks > 0) {
    const int code = run_share_bench(shared_tasks, dir, with_yardstick);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return code;
  }
  const long tasks = (changes + 3) / 4;  // created_at, title, notes and deleted per task

  sync_server::ServerOptions options;
  options.port = 0;
  options.db_path = dir / "server.db";
  auto server = check(sync_server::SyncServer::start(options), "starting the sync server");

  Yardstick yardstick(dir / "yardstick.db", with_yardstick);

  SharedStore a = open_device(dir / "a.db", autocheckpoint);
  SharedStore b = open_device(dir / "b.db", autocheckpoint);

  auto start = Clock::now();
  {
    auto store = check(lock_store(a), "locking");
    auto txn = check(begin_txn(*store, "Bench", TxnKind::Do), "begin");
    for (long i = 0; i < tasks; ++i)
      check(insert_row(txn, EntityKind::Task,
                       {{"title", "Task number " + std::to_string(i)},
                        {"notes", "Some notes that a real task might carry along with it."}}),
            "insert");
    check(commit_txn(std::move(txn)), "commit");
  }
  const double write_s = seconds_since(start);

  std::string code;
  {
    auto store = check(lock_store(a), "locking");
    code = check(enable_sync(*store, server->base_url(), std::nullopt), "enable on A");
  }
  const auto runs = [spaces](std::shared_ptr<HttpTransport> agent) {
    const SyncRunOptions run{{}, std::move(agent), nullptr};
    return spaces ? with_space_steps(run) : run;
  };
  auto up = std::make_shared<CountingTransport>(make_curl_transport());
  double cpu = cpu_seconds();
  start = Clock::now();
  const SyncReport sent = check(run_sync(a, runs(up)), "sync on A");
  const double send_s = seconds_since(start);
  const double send_cpu = cpu_seconds() - cpu;

  {
    auto store = check(lock_store(b), "locking");
    check(enable_sync(*store, server->base_url(), code), "enable on B");
  }
  auto down = std::make_shared<CountingTransport>(make_curl_transport());
  cpu = cpu_seconds();
  start = Clock::now();
  const SyncReport got = check(run_sync(b, runs(down)), "sync on B");
  const double receive_s = seconds_since(start);
  const double receive_cpu = cpu_seconds() - cpu;

  yardstick.finish();
  std::printf("changes written on A:   %llu in %.2f s\n",
              static_cast<unsigned long long>(sent.sent), write_s);
  std::printf(
      "A sends:                %.2f s (processor %.2f s), %llu requests, %llu bytes sent, %llu "
      "bytes received\n",
      send_s, send_cpu, static_cast<unsigned long long>(up->requests),
      static_cast<unsigned long long>(up->sent), static_cast<unsigned long long>(up->received));
  std::printf(
      "B receives and applies: %.2f s (processor %.2f s), %llu requests, %llu bytes sent, %llu "
      "bytes received\n",
      receive_s, receive_cpu, static_cast<unsigned long long>(down->requests),
      static_cast<unsigned long long>(down->sent), static_cast<unsigned long long>(down->received));
  std::printf("B received %llu changes, applied %llu\n",
              static_cast<unsigned long long>(got.received),
              static_cast<unsigned long long>(got.applied));
  std::printf("shared projects' steps: %s\n", spaces ? "on, as in the application" : "off");
  std::printf("checkpoints: %s\n", autocheckpoint ? "SQLite's automatic ones, on the sync's path"
                                                  : "off the devices' connections");
  yardstick.print("A's sync and B's (target 2 s at the reference)", send_s + receive_s);
  server->stop();
  std::error_code ec;
  fs::remove_all(dir, ec);
  return got.applied == sent.sent ? 0 : 1;
}
