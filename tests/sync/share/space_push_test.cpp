/*
 * Pushes batches of changes for a shared project and checks what reaches a fake HTTP transport.
 * The fixture stores one share, then hands the store to the SharedStore that each push runs
 * against. The tests read back the requests the transport kept, opening sealed bodies to count
 * their changes, and look at the ended shares or the error that the push returns.
 */
#include "share_store.h"
#include "support/fake_http_transport.h"
#include "support/sync_test_keys.h"
#include "sync/envelope.h"
#include "sync/shared_spaces.h"
#include "sync/store_lock.h"

namespace brindo::testing {
namespace {

class SpacePushTest : public ShareStoreTest {
 protected:
  void SetUp() override {
    ShareStoreTest::SetUp();
    write(EntityKind::Share, space_,
          {{"project_id", "p1"},
           {"space_key", format_sync_code(counting_key())},
           {"owner", 1},
           {"state", "on"}});
    // The store is moved from here, so the share row has to be written before this line.
    shared_ = std::make_unique<SharedStore>(std::move(*store_));
  }

  // The changes differ only in their value, so n sets nothing but the size of the batch.
  static ShareBatch batch_of(const std::string& space, std::size_t n) {
    ShareBatch batch{space, {}, {}, {}};
    for (std::size_t i = 0; i < n; ++i)
      batch.changes.push_back(
          {"1772694489000-00000-0000000a", "0000000a", "task", "t1", "title", std::to_string(i)});
    return batch;
  }
  Result<std::vector<EndedShare>> push(const std::vector<ShareBatch>& batches) {
    SyncClient client = sync_client("http://127.0.0.1:9", counting_key(), "0000000a", agent_);
    SyncReport report;
    const std::optional<std::filesystem::path> no_files;
    SpaceRunContext run{*shared_, client, "me000000", "0000000a", no_files, report};
    return shared_space_steps().push_batches(run, batches);
  }
  // Opens the body with the key stored in the share row, so a body sealed with another key fails
  // here.
  std::size_t sealed_count(std::size_t request) {
    const auto& body = agent_->requests.at(request).body.value();
    const Bytes sealed(body.begin(), body.end());
    return read_change_batch(open_envelope(counting_key(), sealed).value()).value().size();
  }

  const std::string space_ = space_id(counting_key());
  std::shared_ptr<FakeHttpTransport> agent_ = std::make_shared<FakeHttpTransport>();
  std::unique_ptr<SharedStore> shared_;
};

TEST_F(SpacePushTest, ABigBatchGoesInChunksAndAnEmptyOneNotAtAll) {
  agent_->answer_with([](const HttpRequest&) { return HttpResponse{200, R"({"seq":1})"}; });
  EXPECT_TRUE(push({batch_of(space_, 30'000), batch_of("empty", 0)}).value().empty());
  ASSERT_EQ(agent_->requests.size(), 2u);
  EXPECT_EQ(sealed_count(0), 20'000u);
  EXPECT_EQ(sealed_count(1), 10'000u);
  EXPECT_EQ(agent_->requests[0].url, "http://127.0.0.1:9/v1/push?space=" + space_);
}

TEST_F(SpacePushTest, ARefusalEndsTheBatchAtItsFirstChunk) {
  for (const auto& [status, reason] : {std::pair{403L, "left"}, std::pair{410L, "stopped"}}) {
    agent_->requests.clear();
    agent_->reply(status, R"({"error":"no"})");
    // One change more than a full chunk of 20,000: without the refusal this would take two
    // requests.
    const auto ended = push({batch_of(space_, 20'001)}).value();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].space, space_);
    EXPECT_EQ(ended[0].reason, reason);
    EXPECT_EQ(agent_->requests.size(), 1u);
  }
  // A 500 does not end the share: the whole push fails instead.
  agent_->reply(500, "boom");
  auto failed = push({batch_of(space_, 1)});
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().full().starts_with("sending changes to a shared project: "));
}

}  // namespace
}  // namespace brindo::testing
