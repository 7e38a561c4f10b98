#pragma once
// What the sync benchmark's modes share: failing loudly, the devices' stores, the process's
// processor time and the read benchmarks' yardstick.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <sys/resource.h>

#include "core/store/txn.h"
#include "must.h"
#include "sync/store_lock.h"
#include "synthetic_tasks.h"

namespace brindo::bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

[[noreturn]] inline void die(const std::string& what, const Error& error) {
  std::fprintf(stderr, "%s: %s\n", what.c_str(), error.full().c_str());
  std::exit(1);
}

template <class T>
T check(Result<T> r, const std::string& what) {
  if (!r) die(what, r.error());
  if constexpr (!std::is_void_v<T>) return std::move(*r);
}

// Checkpoints stay off the connection unless asked for, as in the desktop application, where a
// thread of its own runs one every 30 seconds.
inline SharedStore open_device(const std::filesystem::path& path, bool autocheckpoint = false) {
  Store store = check(open_store(path.string()), "opening " + path.string());
  if (!autocheckpoint) check(disable_autocheckpoint(store), "checkpoints off");
  return SharedStore(std::move(store));
}

// The processor time the whole process (every device and the server) has used, in seconds:
// steadier than the wall clock on a busy machine.
inline double cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The wall and processor time of one timed part.
struct Spent {
  double wall = 0, cpu = 0;
};

template <class F>
Spent timed(F&& work) {
  const double cpu = cpu_seconds();
  const auto start = Clock::now();
  work();
  return {seconds_since(start), cpu_seconds() - cpu};
}

// The yardstick's reference time, at which the targets are set.
inline constexpr double kReferenceMs = 2.1;

// The middle of six timings of the yardstick, in milliseconds.
inline double yardstick_ms(Store& store) {
  std::vector<double> ms;
  for (int i = 0; i < 6; ++i) {
    const auto start = Clock::now();
    check(store.conn.query_rows(kYardstickSql, {}, [](const Statement&) { return 0; }),
          "yardstick");
    ms.push_back(seconds_since(start) * 1000);
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// The yardstick timed before and after the measured parts, on a synthetic database of 100,000
// tasks; it can be left out (--no-yardstick), for a run under a profiler.
class Yardstick {
 public:
  Yardstick(const std::filesystem::path& path, bool on) {
    if (!on) return;
    reads_.emplace(check(open_store(path.string()), "opening the yardstick"));
    check(fill_synthetic(*reads_, SyntheticShape{}), "building the yardstick");
    before_ = yardstick_ms(*reads_);
  }
  void finish() {
    if (reads_) after_ = yardstick_ms(*reads_);
  }
  // Prints the two timings and, for `seconds`, what they would be at the reference speed.
  void print(const char* what, double seconds) const {
    if (!reads_) {
      std::printf("yardstick: left out\n");
      return;
    }
    std::printf("yardstick: %.2f ms before, %.2f ms after\n", before_, after_);
    std::printf("%s: %.2f s, %.2f s at a %.1f ms yardstick\n", what, seconds,
                seconds * kReferenceMs * 2 / (before_ + after_), kReferenceMs);
  }

 private:
  std::optional<Store> reads_;
  double before_ = 0, after_ = 0;
};

}  // namespace brindo::bench
