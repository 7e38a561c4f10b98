// The account and space logs over HTTP: registration, push and pull, paging, refusals,
// attachment space, long polls and what survives a restart.

#include <algorithm>
#include <future>
#include <numeric>

#include "server_fixture.h"

namespace brindo::sync_server::testing {
namespace {

class LogTest : public ServerTest {};

TEST_F(LogTest, FirstPushMakesTheAccountKnownAndEachLogCountsFromOne) {
  const Account a = account(1);
  const Account b = account(2);
  // The code probe: no log yet is 404 "no such account"; afterwards an empty page.
  EXPECT_EQ(status(get(a, "/v1/pull?after=" + kAfterEverything)), 404);
  EXPECT_EQ(error_text(get(a, "/v1/pull?after=0")), "no such account");

  const std::string binary("\x00\xff\x01[", 4);
  EXPECT_EQ(body(push(a, "one")), (Json{{"seq", 1}}));
  EXPECT_EQ(body(push(a.on_device("dev00002"), binary)), (Json{{"seq", 2}}));
  EXPECT_EQ(body(push(a, "three", "", true)), (Json{{"seq", 3}}));
  EXPECT_EQ(body(push(b, "other account")), (Json{{"seq", 1}}));

  EXPECT_EQ(body(get(a, "/v1/pull?after=" + kAfterEverything)), Json::array());
  const Json page = body(pull(a, 0));
  EXPECT_EQ(items(page), (Items{{1, "one"}, {2, binary}, {3, "three"}}));
  EXPECT_EQ(page[1]["device"], "dev00002");
  EXPECT_EQ(items(body(pull(a, 2))), (Items{{3, "three"}}));
  EXPECT_EQ(items(body(pull(a, -5))).size(), 3u);
  EXPECT_EQ(items(body(pull(b, 0))), (Items{{1, "other account"}}));
}

// A database put back from an older copy gives the seqs it lost again, to new blobs. Every
// opening has an id of its own, so a reader that names the ones it knows learns where it must
// read again from.
class RestoredLogTest : public LogTest {
 protected:
  // The log's identity as a pull answers it to a reader that knows `known`.
  std::pair<std::string, std::optional<std::int64_t>> mark(const Account& a,
                                                           const std::string& known,
                                                           const std::string& space = "",
                                                           const std::string& from = "") {
    auto h = headers(a);
    if (!known.empty()) h.emplace("X-Log-Id", known);
    if (!from.empty()) h.emplace("X-Log-From", from);
    const std::string path =
        space.empty() ? "/v1/pull?after=0" : "/v1/pull?space=" + space + "&after=0";
    const auto r = client().Get(path, h);
    EXPECT_EQ(status(r), 200);
    if (!r) return {};
    std::optional<std::int64_t> since;
    if (r->has_header("X-Log-Since")) since = std::stoll(r->get_header_value("X-Log-Since"));
    return {r->get_header_value("X-Log-Id"), since};
  }
  void copy_database(const std::filesystem::path& to) {
    server_.reset();
    std::filesystem::copy_file(dir_ / "sync.db", to);
    start();
  }
  void put_back(const std::filesystem::path& from) {
    server_.reset();
    for (const char* suffix : {"", "-wal", "-shm"})
      std::filesystem::remove(dir_ / ("sync.db" + std::string(suffix)));
    std::filesystem::copy_file(from, dir_ / "sync.db");
    start();
  }
};

TEST_F(RestoredLogTest, EveryOpeningHasAnIdAndAReaderLearnsWhereTheLogWasCut) {
  const Account a = account(1);
  const Account quiet = account(2);
  for (const char* blob : {"one", "two", "three"}) push(a, blob);
  push(quiet, "only");
  const auto [first, none] = mark(a, "");
  EXPECT_EQ(first.size(), 32u);
  EXPECT_FALSE(none);
  EXPECT_FALSE(mark(a, first).second);  // the current opening: nothing to read again

  copy_database(dir_ / "copy.db");  // seq 3 under the first opening
  const std::string second = mark(a, "").first;
  EXPECT_NE(second, first);
  EXPECT_EQ(mark(a, first).second, 3);  // a restart loses nothing: read on from where it was
  push(a, "four");
  push(a, "five");

  put_back(dir_ / "copy.db");
  const std::string third = mark(a, "").first;
  EXPECT_NE(third, second);
  EXPECT_EQ(body(push(a, "four again")), (Json{{"seq", 4}}));  // seq 4 again, other content
  EXPECT_EQ(items(body(pull(a, 3))), (Items{{4, "four again"}}));
  struct Case {
    std::string known;
    std::string from;
    std::optional<std::int64_t> since;
  } cases[] = {
      // The copy knew the first opening: the cut lies after it, and the reader began under the
      // second one there or later.
      {second + "," + first, "3,0", 3},
      {second + "," + first, "5,0", 3},
      // The second opening may have begun from another copy, cut earlier: the reader's word
      // bounds it, and without one everything is read again.
      {second + "," + first, "2,0", 2},
      {second + "," + first, "", 0},
      {second + "," + first, "x,0", 0},
      {second, "3", 0},  // an opening this file never saw: read everything again
      {third + "," + second, "4,3", std::nullopt},
      {" " + second + " , ,bogus," + first, "3,,4,0", 3},
      {" " + second + " , ,bogus," + first, "3,,1,0", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mark(a, c.known, "", c.from).second, c.since) << c.known << " from " << c.from;
  // A log nobody pushed to since: its whole length still stands.
  EXPECT_EQ(mark(quiet, second + "," + first, "", "1,0").second, 1);
}

// Put back to a copy taken before an earlier put-back: the copy knows the opening it was taken
// under, not the one the earlier put-back started, under which readers went on from an earlier
// point. What they read and pushed there is not this file's, however far this file's log goes.
TEST_F(RestoredLogTest, ACopyOlderThanAnEarlierPutBackIsPlacedByWhereTheReaderBeganUnderIt) {
  const Account a = account(1);
  push(a, "one");
  const std::string first = mark(a, "").first;
  copy_database(dir_ / "early.db");  // seq 1
  for (const char* blob : {"two", "three", "four", "five"}) push(a, blob);
  const std::string second = mark(a, "").first;
  copy_database(dir_ / "late.db");  // seq 5

  put_back(dir_ / "early.db");
  const std::string third = mark(a, "").first;
  // A reader at 5 under the second opening reads again from 1 and sends "two" again.
  EXPECT_EQ(mark(a, second + "," + first, "", "1,0").second, 1);
  EXPECT_EQ(body(push(a, "two again")), (Json{{"seq", 2}}));

  put_back(dir_ / "late.db");
  // This file knows the first and second openings, whose log reaches 5; the reader began
  // under the third at 1.
  EXPECT_EQ(mark(a, third + "," + second + "," + first, "", "1,1,0").second, 1);
  EXPECT_EQ(mark(a, third + "," + second + "," + first).second, 0);
  // A reader that never saw the third opening is placed as before: the whole log is the
  // second opening's.
  EXPECT_EQ(mark(a, second + "," + first, "", "1,0").second, 5);
}

TEST_F(LogTest, ConcurrentPushesGetDistinctGaplessSeqs) {
  const Account a = account(1);
  register_account(a);
  constexpr int kDevices = 8;
  constexpr int kEach = 10;
  std::vector<std::future<std::vector<std::int64_t>>> devices;
  for (int d = 0; d < kDevices; ++d)
    devices.push_back(std::async(std::launch::async, [&, d] {
      std::vector<std::int64_t> seqs;
      const Account device = a.on_device("dev" + std::to_string(d));
      for (int i = 0; i < kEach; ++i)
        seqs.push_back(body(push(device, "blob")).value("seq", std::int64_t{-1}));
      return seqs;
    }));
  std::vector<std::int64_t> all;
  for (auto& d : devices)
    for (auto seq : d.get()) all.push_back(seq);
  std::ranges::sort(all);
  std::vector<std::int64_t> expected(kDevices * kEach);
  std::iota(expected.begin(), expected.end(), 2);
  EXPECT_EQ(all, expected);
  EXPECT_EQ(items(body(pull(a, 0))).size(), static_cast<std::size_t>(kDevices * kEach + 1));
}

TEST_F(LogTest, RequestsThatDoNotProveTheirAccountOrAreMalformedAreRefused) {
  options().max_body_bytes = 1024 * 1024;
  restart();
  const Account a = account(1);
  register_account(a);
  Account wrong_token = a;
  wrong_token.token = account(2).token;
  Account upper = a;
  upper.token[0] = 'A';
  const Account b = account(2);
  register_account(b);
  Account b_token_on_a = a;
  b_token_on_a.token = b.token;
  Account no_device = a;
  no_device.device = "";
  Account bad_device = a;
  bad_device.device = "dev/../x";

  struct Case {
    const char* name;
    httplib::Result reply;
    int status;
  };
  httplib::Client raw = client();
  const Case cases[] = {
      {"wrong token", pull(wrong_token, 0), 401},
      {"another account's token", pull(b_token_on_a, 0), 401},
      {"token not lower hex", pull(upper, 0), 401},
      {"no headers", raw.Get("/v1/pull?after=0"), 401},
      {"token not bearer",
       raw.Get("/v1/pull?after=0", {{"X-Account", a.id}, {"Authorization", a.token}}), 401},
      {"wrong token on push", push(wrong_token, "x"), 401},
      {"wrong token on wait", get(wrong_token, "/v1/wait?after=0"), 401},
      {"wrong token on share", share(wrong_token, "create", Json{{"space", space_id(1)}}), 401},
      {"after not a number", get(a, "/v1/pull?after=1x"), 400},
      {"after missing", get(a, "/v1/pull"), 400},
      {"space not an id", get(a, "/v1/pull?space=ABC&after=0"), 400},
      {"push without device", push(no_device, "x"), 400},
      {"push with a bad device", push(bad_device, "x"), 400},
      {"empty push", push(a, ""), 400},
      {"body over the limit", push(a, std::string(1024 * 1024 + 1, 'x')), 413},
      {"share body not JSON",
       raw.Post("/v1/share/create", headers(a), "{space", "application/json"), 400},
      {"share body over its own limit",
       raw.Post("/v1/share/create", headers(a), std::string(300 * 1024, ' '), "application/json"),
       413},
      {"wait with a bad space part", get(a, "/v1/wait?after=0&s=nodot"), 400},
      {"unknown path", get(a, "/v1/nothing"), 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.reply);
    EXPECT_EQ(c.reply->status, c.status);
    EXPECT_FALSE(error_text(c.reply).empty()) << c.reply->body;
  }
  // Nothing refused was stored.
  EXPECT_EQ(items(body(pull(a, 0))), (Items{{1, "[]"}}));
}

TEST_F(LogTest, PagesStayWithinTheirByteBoundAndAlwaysMoveForward) {
  options().page_bytes = 200;  // base64 bytes
  restart();
  const Account a = account(1);
  // 60 raw bytes are 80 base64 bytes: two fit a page; the 300-byte blob comes alone.
  const std::vector<std::string> blobs = {std::string(60, 'a'), std::string(60, 'b'),
                                          std::string(60, 'c'), std::string(300, 'd'),
                                          std::string(60, 'e')};
  for (const auto& b : blobs) ASSERT_EQ(status(push(a, b)), 200);

  std::vector<std::size_t> page_sizes;
  Items all;
  std::int64_t after = 0;
  for (int guard = 0; guard < 10; ++guard) {
    const Items page = items(body(pull(a, after)));
    if (page.empty()) break;
    page_sizes.push_back(page.size());
    for (const auto& item : page) {
      EXPECT_GT(item.first, after);
      all.push_back(item);
    }
    after = page.back().first;
  }
  EXPECT_EQ(page_sizes, (std::vector<std::size_t>{2, 1, 1, 1}));
  ASSERT_EQ(all.size(), blobs.size());
  for (std::size_t i = 0; i < blobs.size(); ++i) {
    EXPECT_EQ(all[i].first, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(all[i].second, blobs[i]);
  }

  options().page_items = 3;
  options().page_bytes = 1 << 20;
  restart();
  EXPECT_EQ(items(body(pull(a, 0))).size(), 3u);
}

TEST_F(LogTest, FilePushesCountAgainstOneAttachmentSpaceForAnAccountAndTheProjectsItCreated) {
  options().file_quota_bytes = 100;
  restart();
  const Account a = account(1);
  register_account(a);
  EXPECT_EQ(status(push(a, std::string(60, 'f'), "", true)), 200);
  const auto full = push(a, std::string(60, 'g'), "", true);
  EXPECT_EQ(status(full), 507);
  EXPECT_EQ(error_text(full), "attachment space full");
  // Change batches do not count; every project the account creates shares its one space, so
  // six of them hold no more than its own log alone could.
  EXPECT_EQ(status(push(a, std::string(500, 'c'))), 200);
  std::int64_t stored = 60;
  for (int n = 1; n <= 6; ++n) {
    const std::string space = create_space(a, n);
    for (const std::size_t size : {60, 30, 10}) {
      const auto r = push(a, std::string(size, 'h'), space, true);
      if (status(r) == 200)
        stored += static_cast<std::int64_t>(size);
      else
        EXPECT_EQ(status(r), 507);
    }
  }
  EXPECT_EQ(stored, 100);
  EXPECT_EQ(items(body(pull(a, 0))).size(), 3u);
}

TEST_F(LogTest, LongPollAnswersAtOnceEarlyOnAPushOrFalseAfterTheHold) {
  // Long enough that a poll woken by a push is told apart from one that ran out, even on a
  // loaded machine.
  const auto hold = std::chrono::milliseconds(3000);
  options().hold = hold;
  restart();
  const Account a = account(1);
  register_account(a);

  EXPECT_EQ(body(get(a, "/v1/wait?after=0")), (Json{{"changed", true}}));

  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(body(get(a, "/v1/wait?after=1")), (Json{{"changed", false}}));
  EXPECT_GE(std::chrono::steady_clock::now() - started, hold - std::chrono::milliseconds(50));

  started = std::chrono::steady_clock::now();
  auto waiting = std::async(std::launch::async, [&] { return body(get(a, "/v1/wait?after=1")); });
  wait_for_parked_polls(1);
  ASSERT_EQ(status(push(a.on_device("dev00002"), "news")), 200);
  EXPECT_EQ(waiting.get(), (Json{{"changed", true}}));
  EXPECT_LT(std::chrono::steady_clock::now() - started, hold - std::chrono::milliseconds(200));

  // Another account's push does not answer this account's poll.
  const Account b = account(2);
  auto other = std::async(std::launch::async, [&] { return body(get(a, "/v1/wait?after=2")); });
  wait_for_parked_polls(1);
  ASSERT_EQ(status(push(b, "elsewhere")), 200);
  EXPECT_EQ(other.get(), (Json{{"changed", false}}));

  EXPECT_EQ(status(get(account(3), "/v1/wait?after=0")), 404);
}

TEST_F(LogTest, StoppingTheServerEndsAWaitingPoll) {
  options().hold = std::chrono::milliseconds(3000);
  restart();
  const Account a = account(1);
  register_account(a);
  const auto started = std::chrono::steady_clock::now();
  auto waiting = std::async(std::launch::async, [&] { return get(a, "/v1/wait?after=1"); });
  wait_for_parked_polls(1);
  server().stop();
  const auto r = waiting.get();
  if (r) {
    EXPECT_EQ(body(r), (Json{{"changed", false}}));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2500));
}

TEST_F(LogTest, ARestartKeepsLogsAccountsSpacesAndInvites) {
  const Account a = account(1);
  const Account b = account(2);
  register_account(a);
  register_account(b);
  ASSERT_EQ(status(push(a, "kept")), 200);
  const std::string space = create_space(a, 1);
  ASSERT_EQ(status(push(a, "in the space", space)), 200);
  const std::string token = invite(a, space);

  restart();
  EXPECT_EQ(items(body(pull(a, 0))), (Items{{1, "[]"}, {2, "kept"}}));
  EXPECT_EQ(body(push(a, "next")), (Json{{"seq", 3}}));
  Account thief = a;
  thief.token = b.token;
  EXPECT_EQ(status(pull(thief, 0)), 401);
  EXPECT_EQ(body(share(b, "join", Json{{"token", token}})), (Json{{"space", space}}));
  EXPECT_EQ(items(body(pull(b, 0, space))), (Items{{1, "in the space"}}));
}

}  // namespace
}  // namespace brindo::sync_server::testing
