// brindo_bench_gtasks [TASKS...]: times reading a Google Tasks export (its Tasks.json handed over
// as Base64 text, as the page sends it) with one list of TASKS tasks, half of them sub-tasks
// (default 10,000 and 100,000), best of three runs each, and each size's time over the first's;
// beside it the same for the lists made from the already parsed JSON alone.
// A reading that grows with the export gives a ratio near the ratio of the sizes.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/base/base64.h"
#include "core/base/json.h"
#include "imports/google_tasks.h"
#include "imports/takeout.h"
#include "must.h"

namespace {

using namespace brindo;
using bench::must;

// Tasks.json with one list of `count` tasks in reverse position order: pairs of a task and its
// sub-task.
std::string export_text(std::size_t count) {
  Json tasks = Json::array();
  for (std::size_t i = count / 2; i-- > 0;) {
    const std::string n = std::to_string(i);
    const std::string position = std::string(10 - n.size(), '0') + n;
    tasks.push_back({{"id", "t" + n},
                     {"title", "Task " + n},
                     {"position", position + "0"},
                     {"notes", "Notes of task " + n},
                     {"status", "needsAction"}});
    tasks.push_back({{"id", "s" + n},
                     {"parent", "t" + n},
                     {"title", "Step " + n},
                     {"position", position + "1"},
                     {"status", "completed"}});
  }
  const Json value{{"items", Json::array({{{"title", "Big"}, {"items", std::move(tasks)}}})}};
  const std::string text = json_compact(value);
  return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The best of three runs of `work`, in seconds.
template <class Work>
double best_seconds(Work work) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::stoul(argv[i]));
  if (sizes.empty()) sizes = {10'000, 100'000};
  double first = 0, first_lists = 0, first_copy = 0;
  for (const std::size_t size : sizes) {
    const std::string base64 = export_text(size);
    const double seconds = best_seconds([&] { must(read_google_takeout(base64), "read"); });
    const auto bytes = *base64_decode(base64);
    const Json value = must(
        parse_json(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())),
        "parse");
    const double lists = best_seconds([&] { must(read_google_tasks_json(value), "lists"); });
    // A yardstick of the machine at this size: one copy of the parsed JSON, which only grows
    // with it, yet pays the same growing share of cache misses and allocations.
    const double copy = best_seconds([&] { Json again = value; });
    if (first == 0) first = seconds, first_lists = lists, first_copy = copy;
    std::printf(
        "%8zu tasks  %8.3f s  %6.1f x the first;  the lists from the parsed JSON %8.3f s  "
        "%6.1f x;  a copy of the JSON %8.3f s  %6.1f x\n",
        size, seconds, seconds / first, lists, lists / first_lists, copy, copy / first_copy);
  }
  return 0;
}
