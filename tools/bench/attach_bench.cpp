// brindo_bench_attach [--numbers] [MIB...]: the peak memory of adding a dropped file as the page
// sends it. For each size (default 1, 8 and 64 MiB) a child process builds the page's message
// ({"cmd": "add_attachment_bytes", "args": {...}} with the bytes as Base64 text, or with
// --numbers as the JSON array of numbers the page once sent), then reads it as the desktop's
// bridge does (read_page_message) and runs the command through the real router on a fresh
// store. It prints the peak resident memory above what the process held with the message in
// hand, the same with the message counted (as the bridge's text of the call, it too is memory
// the file costs), each over the file's size, and the time taken.
//
// The peak is the kernel's high-water mark (VmHWM), reset once the message is built by writing
// 5 to /proc/self/clear_refs. Run it from a Release build: the sanitizers' allocator keeps
// freed memory aside and inflates every figure.

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/store_access/app_state.h"
#include "core/base/base64.h"
#include "core/base/wall_clock.h"
#include "core/model/capture.h"
#include "must.h"
#include "page/page_calls.h"
#include "support/memory_peak.h"

namespace {

using namespace brindo;
using bench::must;
using testing::reset_memory_peak;
using testing::status_kb;

std::string message_text(const std::string& task_id, std::size_t size, bool numbers) {
  std::vector<std::uint8_t> bytes(size);
  std::mt19937_64 random(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  std::string text = R"({"cmd":"add_attachment_bytes","args":{"taskId":")" + task_id +
                     R"(","name":"drop.bin","bytes":)";
  if (numbers) {
    text += '[';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (i > 0) text += ',';
      text += std::to_string(bytes[i]);
    }
    text += ']';
  } else {
    text += '"' + base64_encode(bytes) + '"';
  }
  text += "}}";
  return text;
}

// Runs in the child: one file of `mib` MiB added; prints its line.
int measure(const std::filesystem::path& folder, std::size_t mib, bool numbers) {
  const std::size_t size = mib << 20;
  auto state = must(open_app_state(folder / "brindo.db", SystemClock::instance()), "open");
  const std::filesystem::path files = folder / "files";
  CommandServices services;
  services.app = state.get();
  services.files = &files;
  const std::string task =
      must(capture(state->shared().unguarded(), "Scan the receipts", {}), "capture");
  const CommandRouter router = build_command_router();

  const long before_kb = status_kb("VmRSS");
  std::string text = message_text(task, size, numbers);
  const long message_kb = status_kb("VmRSS");
  reset_memory_peak();
  const auto start = std::chrono::steady_clock::now();
  {
    PageCall call = must(read_page_message(text, "main", true), "message");
    text.clear();
    text.shrink_to_fit();
    const CommandPayload payload(std::move(call.args));
    must(router.run(services, call.name, payload), "add_attachment_bytes");
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long peak_kb = status_kb("VmHWM");
  const auto mib_of = [](long kb) { return static_cast<double>(kb) / 1024.0; };
  const double above_message = mib_of(peak_kb - message_kb);
  const double with_message = mib_of(peak_kb - before_kb);
  std::printf(
      "%3zu MiB  %-7s  message %7.1f MiB  peak above it %8.1f MiB (%6.2f x the file), with it "
      "%8.1f MiB (%6.2f x)  %6.2f s\n",
      mib, numbers ? "numbers" : "base64", mib_of(message_kb - before_kb), above_message,
      above_message / static_cast<double>(mib), with_message,
      with_message / static_cast<double>(mib), seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Large blocks straight from the system and back to it when freed, so that memory freed
  // before a measurement is not counted in its starting point.
  mallopt(M_MMAP_THRESHOLD, 64 * 1024);
  bool numbers = false;
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--numbers") {
      numbers = true;
    } else if (!arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos) {
      sizes.push_back(std::stoul(arg));
    } else {
      std::fprintf(stderr, "usage: brindo_bench_attach [--numbers] [MIB...]\n");
      return 2;
    }
  }
  if (sizes.empty()) sizes = {1, 8, 64};
  for (const std::size_t mib : sizes) {
    char pattern[] = "/tmp/brindo-attach-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    const std::filesystem::path folder = pattern;
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
      const int status = measure(folder, mib, numbers);
      std::fflush(stdout);
      std::_Exit(status);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    std::filesystem::remove_all(folder);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  }
  return 0;
}
