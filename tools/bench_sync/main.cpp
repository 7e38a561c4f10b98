// Syncs 100,000 changes from one device to another through a sync server on a loopback port
// and prints how long each part took and how many bytes went over the wire. Beside it, the
// yardstick of the read benchmarks (the open tasks counted per list on a synthetic database of
// 100,000 tasks), timed before and after the sync, so that a shared machine's swings can be
// taken out: the sync's time is also given at the yardstick's reference speed of 2.1 ms.
// Checkpoints are off the devices' connections, as in the desktop application, where a thread
// of its own runs one every 30 seconds; --autocheckpoint leaves SQLite's automatic ones on, on
// the sync's path.
//
//   brindo-bench-sync [--autocheckpoint] [CHANGES]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "core/store/txn.h"
#include "must.h"
#include "sync/store_lock.h"
#include "sync/sync_run.h"
#include "sync/sync_switch.h"
#include "sync_server/sync_server.h"
#include "synthetic_tasks.h"

namespace {

using namespace brindo;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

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

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

[[noreturn]] void die(const std::string& what, const Error& error) {
  std::fprintf(stderr, "%s: %s\n", what.c_str(), error.full().c_str());
  std::exit(1);
}

template <class T>
T check(Result<T> r, const std::string& what) {
  if (!r) die(what, r.error());
  if constexpr (!std::is_void_v<T>) return std::move(*r);
}

SharedStore open_device(const fs::path& path, bool autocheckpoint) {
  Store store = check(open_store(path.string()), "opening " + path.string());
  if (!autocheckpoint) check(disable_autocheckpoint(store), "checkpoints off");
  return SharedStore(std::move(store));
}

// The processor time the whole process (both devices and the server) has used, in seconds:
// steadier than the wall clock on a busy machine.
double cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The yardstick's reference time, at which the targets are set.
constexpr double kReferenceMs = 2.1;

// The middle of six timings of the yardstick, in milliseconds.
double yardstick_ms(Store& store) {
  std::vector<double> ms;
  for (int i = 0; i < 6; ++i) {
    const auto start = Clock::now();
    check(store.conn.query_rows(bench::kYardstickSql, {}, [](const Statement&) { return 0; }),
          "yardstick");
    ms.push_back(seconds_since(start) * 1000);
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  bool autocheckpoint = false;
  long changes = 100'000;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--autocheckpoint")
      autocheckpoint = true;
    else
      changes = std::atol(argv[i]);
  }
  const long tasks = (changes + 3) / 4;  // created_at, title, notes and deleted per task
  const fs::path dir =
      fs::temp_directory_path() / ("brindo-bench-sync-" + std::to_string(::getpid()));
  fs::create_directories(dir);

  sync_server::ServerOptions options;
  options.port = 0;
  options.db_path = dir / "server.db";
  auto server = check(sync_server::SyncServer::start(options), "starting the sync server");

  Store reads = check(open_store((dir / "yardstick.db").string()), "opening the yardstick");
  check(bench::fill_synthetic(reads, bench::SyntheticShape{}), "building the yardstick");
  const double yardstick_before = yardstick_ms(reads);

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
  auto up = std::make_shared<CountingTransport>(make_curl_transport());
  double cpu = cpu_seconds();
  start = Clock::now();
  const SyncReport sent = check(run_sync(a, SyncRunOptions{{}, up, nullptr}), "sync on A");
  const double send_s = seconds_since(start);
  const double send_cpu = cpu_seconds() - cpu;

  {
    auto store = check(lock_store(b), "locking");
    check(enable_sync(*store, server->base_url(), code), "enable on B");
  }
  auto down = std::make_shared<CountingTransport>(make_curl_transport());
  cpu = cpu_seconds();
  start = Clock::now();
  const SyncReport got = check(run_sync(b, SyncRunOptions{{}, down, nullptr}), "sync on B");
  const double receive_s = seconds_since(start);
  const double receive_cpu = cpu_seconds() - cpu;

  const double yardstick_after = yardstick_ms(reads);
  const double yardstick = (yardstick_before + yardstick_after) / 2;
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
  std::printf("yardstick: %.2f ms before, %.2f ms after\n", yardstick_before, yardstick_after);
  std::printf("checkpoints: %s\n", autocheckpoint ? "SQLite's automatic ones, on the sync's path"
                                                  : "off the devices' connections");
  std::printf("A's sync and B's: %.2f s, %.2f s at a %.1f ms yardstick (target 2)\n",
              send_s + receive_s, (send_s + receive_s) * kReferenceMs / yardstick, kReferenceMs);
  server->stop();
  std::error_code ec;
  fs::remove_all(dir, ec);
  return got.applied == sent.sent ? 0 : 1;
}
