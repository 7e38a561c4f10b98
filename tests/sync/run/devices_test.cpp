// Two and three devices syncing through one loopback server.

#include <functional>
#include <utility>

#include "run_fixture.h"
#include "support/result_asserts.h"

namespace brindo::testing {
namespace {

// Each test writes rows into the stores of separate devices, lets the devices run in a chosen
// order and then reads the fields back from every store concerned. A run both sends a device's
// unsynced changes and fetches what others sent, so the order of the runs decides who has seen
// what, and a device may need a second turn. The devices have clocks of their own, which the tests
// move by hand to settle which write is the later one. Counts are in changed fields, not rows: a
// new row with one value set makes three changes, as its created_at and deleted travel too.
class DevicesTest : public SyncRunTest {};

TEST_F(DevicesTest, ANewAccountIsAnnouncedAndASecondDeviceJoinsByCode) {
  Device a, b;
  a.write(EntityKind::Task, kTask, {{"title", "Buy milk"}});
  b.write(EntityKind::Task, kOther, {{"title", "Written before joining"}});

  const std::string code = a.enable(url());
  const SyncReport first = a.synced();
  EXPECT_GT(first.sent, 0u);
  EXPECT_EQ(a.unsynced(), 0);
  // Turning sync on without a code marks the account as new; the mark goes once a run has
  // succeeded.
  EXPECT_FALSE(a.meta("sync_new"));
  EXPECT_EQ(a.meta("sync_sent_to"), account_id(parse_sync_code(code).value()));

  b.enable(url(), code);
  // Joining with a code leaves this mark instead, so that the first run checks the code before it
  // sends anything; the successful run below clears it.
  EXPECT_EQ(b.meta("sync_check"), "1");
  const SyncReport joined = b.synced();
  EXPECT_FALSE(b.meta("sync_check"));
  // B's own row goes out in the same run but is not counted as received, so the number matches
  // exactly what A sent.
  EXPECT_EQ(joined.received, first.sent);
  EXPECT_EQ(joined.applied, first.sent);
  EXPECT_GT(joined.sent, 0u);
  EXPECT_EQ(b.field(EntityKind::Task, kTask, "title"), "Buy milk");
  EXPECT_EQ(b.field(EntityKind::Task, kTask, "deleted"), 0);
  EXPECT_TRUE(b.meta("sync_last"));

  a.synced();
  EXPECT_EQ(a.field(EntityKind::Task, kOther, "title"), "Written before joining");

  // Nothing new anywhere: a run moves nothing and leaves sync_last alone.
  const auto last = a.meta("sync_last");
  // With the clock five seconds on, a run that wrote sync_last again would store a different time
  // and be caught below.
  a.clock().advance(5000);
  const SyncReport idle = a.synced();
  EXPECT_EQ(idle.sent + idle.received + idle.files, 0u);
  EXPECT_EQ(a.meta("sync_last"), last);
}

TEST_F(DevicesTest, EditsOfDifferentFieldsMergeAndTheSameFieldGoesToTheLastWriter) {
  Device a, b;
  a.write(EntityKind::Task, kTask, {{"title", "Draft"}});
  pair(a, b);

  a.clock().advance(1000);
  a.write(EntityKind::Task, kTask, {{"title", "Title from A"}, {"due", "2026-01-01"}});
  // B writes `due` a second later than A, so its value wins by time of writing, not because
  // 2026-02-02 is the later date. Title and notes have one writer each after the pairing, so both
  // survive.
  b.clock().advance(2000);
  b.write(EntityKind::Task, kTask, {{"notes", "Notes from B"}, {"due", "2026-02-02"}});

  // B (the later writer of `due`) sends first; A's older write must not win on either side.
  b.synced();
  a.synced();
  // B needs this second run to get A's title, which A sent after B's first run had ended.
  b.synced();
  for (Device* d : {&a, &b}) {
    EXPECT_EQ(d->field(EntityKind::Task, kTask, "title"), "Title from A");
    EXPECT_EQ(d->field(EntityKind::Task, kTask, "notes"), "Notes from B");
    EXPECT_EQ(d->field(EntityKind::Task, kTask, "due"), "2026-02-02");
  }
}

TEST_F(DevicesTest, ThreeDevicesAgreeOnDeletesAndLaterEdits) {
  Device a, b, c;
  a.write(EntityKind::Task, kTask, {{"title", "Shared by all"}});
  const std::string code = pair(a, b);
  c.enable(url(), code);
  c.synced();
  EXPECT_EQ(c.field(EntityKind::Task, kTask, "title"), "Shared by all");

  c.clock().advance(1000);
  c.write(EntityKind::Task, kTask, {{"deleted", 1}});
  b.clock().advance(500);
  b.write(EntityKind::Task, kOther, {{"title", "From B"}});
  // C goes twice: its first run sends the deletion before B has sent its row, so only the second
  // can bring that row back. A, coming after both, gets everything in one run.
  for (Device* d : {&c, &b, &a, &c}) d->synced();
  for (Device* d : {&a, &b, &c}) {
    EXPECT_EQ(d->field(EntityKind::Task, kTask, "deleted"), 1);
    EXPECT_EQ(d->field(EntityKind::Task, kOther, "title"), "From B");
  }
}

TEST_F(DevicesTest, SyncTurnedOffAndBackOnPullsOnWithoutResending) {
  Device a, b;
  a.write(EntityKind::Task, kTask, {{"title", "one"}});
  pair(a, b);
  const auto after = b.meta("sync_after");

  b.with([](Store& s) { return disable_sync(s); }).value();
  auto off = b.sync();
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error().full(), "Sync is not turned on");

  a.clock().advance(1000);
  a.write(EntityKind::Task, kTask, {{"title", "two"}});
  a.synced();
  b.clock().advance(2000);
  b.write(EntityKind::Task, kOther, {{"title", "made while off"}});

  // Turning sync back on keeps the place reached in the server's log and asks for no new check of
  // the code, so the next run fetches just what came after `sync_after`.
  EXPECT_TRUE(b.with([](Store& s) { return turn_sync_back_on(s); }));
  EXPECT_EQ(b.meta("sync_after"), after);
  EXPECT_FALSE(b.meta("sync_check"));
  const SyncReport back = b.synced();
  EXPECT_EQ(back.sent, 3u);  // created_at, title and deleted of the new task; nothing resent
  EXPECT_EQ(b.field(EntityKind::Task, kTask, "title"), "two");
  a.synced();
  EXPECT_EQ(a.field(EntityKind::Task, kOther, "title"), "made while off");
}

// Runs `during` once, just before the first push reaches the server.
class WriteDuringPush final : public HttpTransport {
 public:
  explicit WriteDuringPush(std::function<void()> during) : during_(std::move(during)) {}
  Result<HttpResponse> send(const HttpRequest& request) override {
    // The exchange empties `during_` before the callback runs, so a later push, or one made from
    // within the callback, goes straight through. Requests other than POST leave the callback
    // waiting.
    if (request.method == "POST" && during_) std::exchange(during_, nullptr)();
    return inner_->send(request);
  }

 private:
  std::function<void()> during_;
  std::unique_ptr<HttpTransport> inner_ = make_curl_transport();
};

TEST_F(DevicesTest, AChangeMadeWhileTheRunWaitsOnTheServerGoesWithTheNextRun) {
  Device a, b;
  pair(a, b);
  a.write(EntityKind::Task, kTask, {{"title", "first"}});
  auto agent = std::make_shared<WriteDuringPush>([&] {
    a.clock().advance(1000);
    a.write(EntityKind::Task, kTask, {{"title", "second"}});  // the store is free meanwhile
  });
  const auto report = ASSERT_VALUE(a.sync(true, agent));
  EXPECT_EQ(report.sent, 3u);
  // The reply confirms the three changes that were in the push, not the title written meanwhile.
  // Marking that one as sent too would lose "second" for B.
  EXPECT_EQ(a.unsynced(), 1);
  EXPECT_EQ(a.synced().sent, 1u);
  b.synced();
  EXPECT_EQ(b.field(EntityKind::Task, kTask, "title"), "second");
}

TEST_F(DevicesTest, ALargeBatchTravelsInSeveralEnvelopes) {
  Device a, b;
  // Neither device has rows yet, so pairing stores just the announcement and the batch below takes
  // the next two places.
  pair(a, b);
  a.with([](Store& s) {
    auto txn = begin_txn(s, "Many", TxnKind::Do).value();
    // Three changes a row make 30,003, more than one envelope of 20,000 holds, so the batch has to
    // be split and B has to put it together from both parts.
    for (int i = 0; i < 10'001; ++i)
      EXPECT_TRUE(insert_row_with_id(txn, EntityKind::Context, "ctx-" + std::to_string(i),
                                     {{"name", "c"}}));
    EXPECT_TRUE(commit_txn(std::move(txn)));
  });
  const SyncReport sent = a.synced();
  EXPECT_EQ(sent.sent, 30'003u);  // created_at, name and deleted of each row
  const SyncReport got = b.synced();
  EXPECT_EQ(got.received, 30'003u);
  EXPECT_EQ(b.with([](Store& s) {
    return s.conn.query_value<std::int64_t>("SELECT COUNT(*) FROM contexts WHERE deleted = 0")
        .value();
  }),
            10'001);
  // The announcement at seq 1, then envelopes of 20,000 and 10,003 changes.
  EXPECT_EQ(a.meta("sync_after"), "3");
  EXPECT_EQ(b.meta("sync_after"), "3");
}

}  // namespace
}  // namespace brindo::testing
