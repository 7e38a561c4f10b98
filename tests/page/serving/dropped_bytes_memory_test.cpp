// The memory a dropped file costs when its bytes come as a JSON list of numbers (what the page
// once sent, and what a script may still send): the call is read as the bridge reads it and
// run through the real router on a fresh store, in a child process whose peak resident memory
// is read from the kernel (VmHWM, reset once the message is in hand).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "commands/command_table.h"
#include "commands/store_access/app_state.h"
#include "core/base/wall_clock.h"
#include "core/model/capture.h"
#include "page/page_calls.h"
#include "support/memory_peak.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFileBytes = std::size_t{8} << 20;

std::string numbers_message(const std::string& task) {
  std::string text = R"({"cmd":"add_attachment_bytes","args":{"taskId":")" + task +
                     R"(","name":"drop.bin","bytes":[)";
  for (std::size_t i = 0; i < kFileBytes; ++i) {
    if (i > 0) text += ',';
    text += std::to_string((i * 7919) % 256);
  }
  return text + "]}}";
}

// In the child: the peak in kB above what it held with the message in hand, or -1 when the
// file was not attached whole.
long peak_above_message_kb(const fs::path& folder) {
  auto state = open_app_state(folder / "brindo.db", SystemClock::instance());
  if (!state) return -1;
  const fs::path files = folder / "files";
  CommandServices services;
  services.app = state->get();
  services.files = &files;
  const auto task = capture((*state)->shared().unguarded(), "Scan the receipts", {});
  if (!task) return -1;
  const CommandRouter router = build_command_router();

  const std::string text = numbers_message(*task);
  const long message_kb = testing::status_kb("VmRSS");
  testing::reset_memory_peak();
  auto call = read_page_message(text, "main", true);
  if (!call) return -1;
  const CommandPayload payload(std::move(call->args));
  const auto ids = router.run(services, call->name, payload);
  if (!ids || ids->size() != 1) return -1;
  const long peak_kb = testing::status_kb("VmHWM");
  std::uintmax_t copied = 0;
  for (const auto& entry : fs::recursive_directory_iterator(files))
    if (entry.is_regular_file()) copied += entry.file_size();
  return copied == kFileBytes ? peak_kb - message_kb : -1;
}

// 8 MiB sent as numbers (a message of about 29 MB) once cost about 165 times the file; now the
// list is kept as bytes while it is read, and the peak stays within three times the file.
TEST(DroppedBytesMemory, AListOfNumbersCostsAtMostThreeTimesTheFile) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer's shadow of every byte touched counts as resident memory";
#endif
  testing::TempDir dir;
  fs::create_directories(dir / "tmp");
  testing::ScopedEnv tmp("TMPDIR", (dir / "tmp").string());
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    const long kb = peak_above_message_kb(dir.path());
    (void)!::write(pipe_fds[1], &kb, sizeof kb);
    std::_Exit(0);
  }
  ::close(pipe_fds[1]);
  long kb = -2;
  const ssize_t got = ::read(pipe_fds[0], &kb, sizeof kb);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof kb)) << "the child ended early, status " << status;
  ASSERT_GE(kb, 0) << "the file was not attached whole";
  EXPECT_LE(kb * 1024, static_cast<long>(3 * kFileBytes)) << kb / 1024 << " MiB above the message";
}

}  // namespace
}  // namespace brindo
