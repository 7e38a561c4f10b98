// Batches the receiver can open: the sender cuts them by size as well as by count, and a change
// too large for any batch is named, left out, and does not hold the rest back.

#include <string>
#include <utility>
#include <vector>

#include "run_fixture.h"
#include "support/result_asserts.h"
#include "sync/envelope.h"
#include "sync/sync_key.h"

namespace brindo::testing {
namespace {

// Passes every request on and keeps the bodies of the change pushes.
class PushRecorder final : public HttpTransport {
 public:
  Result<HttpResponse> send(const HttpRequest& request) override {
    const bool file = std::any_of(request.headers.begin(), request.headers.end(),
                                  [](const auto& h) { return h.first == "X-Kind"; });
    if (request.method == "POST" && request.url.find("/v1/push") != std::string::npos && !file)
      pushed.push_back(*request.body);
    return inner_->send(request);
  }
  std::vector<std::string> pushed;

 private:
  std::unique_ptr<HttpTransport> inner_ = make_curl_transport();
};

class BatchSizeTest : public SyncRunTest {
 protected:
  void SetUp() override {
    SyncRunTest::SetUp();
    code = pair(a, b);
  }
  // The payload sizes of the envelopes `recorder` saw pushed.
  std::vector<std::size_t> payload_sizes(const PushRecorder& recorder) {
    const SyncKey key = parse_sync_code(code).value();
    std::vector<std::size_t> sizes;
    for (const std::string& body : recorder.pushed) {
      auto opened = open_envelope(key, to_bytes(body));
      EXPECT_TRUE(opened) << opened.error().full();
      sizes.push_back(opened ? opened->size() : 0);
    }
    return sizes;
  }

  Device a, b;
  std::string code;
};

const std::string kFirst = "11111111-1111-4111-8111-111111111111";
const std::string kSecond = "22222222-2222-4222-8222-222222222222";
const std::string kHuge = "33333333-3333-4333-8333-333333333333";

TEST_F(BatchSizeTest, ABatchIsCutBeforeItsTextPassesTheSizeBound) {
  const std::string notes(9 * 1024 * 1024, 'n');  // two of them pass the bound together
  a.write(EntityKind::Task, kFirst, {{"title", "First"}, {"notes", notes}});
  a.write(EntityKind::Task, kSecond, {{"title", "Second"}, {"notes", notes}});
  auto recorder = std::make_shared<PushRecorder>();
  const auto report = ASSERT_VALUE(a.sync(true, recorder));
  EXPECT_EQ(report.sent, 8u);
  EXPECT_TRUE(report.skipped.empty());

  const auto sizes = payload_sizes(*recorder);
  EXPECT_EQ(sizes.size(), 2u);
  for (const std::size_t size : sizes) EXPECT_LE(size, kBatchBytes);
  EXPECT_EQ(b.synced().received, 8u);
  EXPECT_EQ(b.field(EntityKind::Task, kFirst, "notes"), notes);
  EXPECT_EQ(b.field(EntityKind::Task, kSecond, "notes"), notes);
}

TEST_F(BatchSizeTest, AChangeTooLargeForAnyBatchIsNamedAndTheRestStillSync) {
  a.write(EntityKind::Task, kFirst, {{"title", "Small"}});
  a.write(EntityKind::Task, kHuge,
          {{"title", "Pasted the whole log"}, {"notes", std::string(kBatchBytes, 'x')}});
  a.write(EntityKind::Task, kSecond, {{"title", "Also small"}});
  const auto report = ASSERT_VALUE(a.sync());
  ASSERT_EQ(report.skipped.size(), 1u);
  EXPECT_EQ(report.skipped[0],
            "Not synced: 16.0 MiB in the notes of the task \"Pasted the whole log\", more than "
            "one change may carry (16 MiB).");
  EXPECT_EQ(report.sent, 9u);  // three fields of each task, the notes left out
  EXPECT_EQ(a.unsynced(), 0);  // refused, not retried by every run

  b.synced();
  EXPECT_EQ(b.field(EntityKind::Task, kFirst, "title"), "Small");
  EXPECT_EQ(b.field(EntityKind::Task, kSecond, "title"), "Also small");
  EXPECT_EQ(b.field(EntityKind::Task, kHuge, "title"), "Pasted the whole log");
  EXPECT_EQ(b.field(EntityKind::Task, kHuge, "notes"), "");
}

TEST(CutChangeBatches, KeepsTheOrderAndTheWireTextWithinBothBounds) {
  std::vector<RemoteChange> changes;
  for (int i = 0; i < 7; ++i)
    changes.push_back(RemoteChange{"0000000000001-00000-dev", "dev", "task", std::to_string(i),
                                   "title", Json(std::string(i == 4 ? 200 : 20, 't'))});
  const std::size_t one = json_compact(remote_change_to_json(changes[0])).size();
  const ChangeBatches cut = cut_change_batches(changes, 3, 2 * one + 3);
  ASSERT_EQ(cut.too_large.size(), 1u);
  EXPECT_EQ(cut.too_large[0].index, 4u);
  // Two per batch by size; the large one left out; the same bytes as one batch's writer gives.
  const std::vector<RemoteChange> kept = {changes[0], changes[1], changes[2],
                                          changes[3], changes[5], changes[6]};
  ASSERT_EQ(cut.texts.size(), 3u);
  for (std::size_t n = 0; n < 3; ++n) {
    EXPECT_EQ(cut.texts[n], change_batch_json(std::span(kept).subspan(2 * n, 2)));
    EXPECT_LE(cut.texts[n].size(), 2 * one + 3);
  }
  EXPECT_EQ(cut_change_batches(changes, 3, 1 << 20).texts.size(), 3u);  // by count: 3, 3, 1
  EXPECT_TRUE(cut_change_batches({}, 3, 100).texts.empty());
}

}  // namespace
}  // namespace brindo::testing
