// A device behind a slow link: a request that keeps moving bytes is never cut by a bound on its
// whole time, so a file that takes several times the client's stall window to arrive syncs, and
// so does everything after it; a link that moves nothing for the window fails the request.
// The window is a second here where the program waits 60.

#include <chrono>
#include <random>

#include "run_fixture.h"
#include "support/file_text.h"
#include "support/paced_link.h"
#include "sync/sync_client.h"

namespace brindo::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::seconds kWindow{1};

class SlowLinkTest : public SyncRunTest {
 protected:
  void SetUp() override {
    SyncRunTest::SetUp();
    a.write(EntityKind::Task, kTask, {{"title", "With a large file"}});
  }

  Device a, b;
  TempDir scratch_;
};

// Bytes that do not compress, as a photo's.
std::string noise(std::size_t size) {
  std::mt19937_64 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

TEST_F(SlowLinkTest, AFileThatTakesSeveralWindowsToArriveSyncsAndWhatCameAfterIt) {
  const std::string code = a.enable(url());
  const std::string content = noise(std::size_t{2} << 20);
  const std::string id = attach_file(a, scratch_.path(), "large.bin", content);
  a.synced();
  a.write(EntityKind::Task, kTask, {{"title", "later"}});
  a.synced();

  // 1 MiB/s: the page holding the file (its base64 text, near 3 MiB) takes several windows.
  PacedLink link(server().port(), std::size_t{1} << 20);
  b.enable(link.url(), code);
  const auto started = std::chrono::steady_clock::now();
  const auto report = b.sync(true, sync_agent({}, kWindow));
  ASSERT_TRUE(report) << report.error().full();
  EXPECT_GT(std::chrono::steady_clock::now() - started, 3 * kWindow) << "the link was not slow";
  EXPECT_EQ(b.field(EntityKind::Task, kTask, "title"), "later");
  const auto path = b.with([&](Store& s) { return attachment_path(s, b.files(), id).value(); });
  EXPECT_TRUE(read_file(path) == content) << "the file as attached";
}

TEST_F(SlowLinkTest, ALinkThatMovesNothingForTheWindowFailsTheRequest) {
  const std::string code = a.enable(url());
  a.synced();
  PacedLink link(server().port(), std::size_t{1} << 20);
  b.enable(link.url(), code);
  link.stall(true);
  const auto started = std::chrono::steady_clock::now();
  const auto report = b.sync(true, sync_agent({}, kWindow));
  ASSERT_FALSE(report);
  EXPECT_TRUE(report.error().full().find("Cannot reach the sync server (") != std::string::npos)
      << report.error().full();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
  link.stall(false);
  EXPECT_TRUE(b.sync(true, sync_agent({}, kWindow))) << "the link moves again";
}

}  // namespace
}  // namespace brindo::testing
