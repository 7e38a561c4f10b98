// What a device remembers of a server log's openings, and how it judges a pull's answer: when
// it may go on, and from where it reads again when the log lost part of what it had.

#include "sync/log_memory.h"

#include <gtest/gtest.h>

#include "core/store/meta_keys.h"
#include "support/result_asserts.h"
#include "support/temp_store.h"

namespace brindo::testing {
namespace {

KnownLog known(std::vector<std::string> ids, std::vector<std::int64_t> froms,
               std::int64_t pushed = 0, std::vector<OpeningReceipts> receipts = {}) {
  return KnownLog{std::move(ids), std::move(froms), pushed, std::move(receipts)};
}

TEST(LogCheckTest, JudgesTheAnswerByWhatTheDeviceReadAndPushed) {
  struct Case {
    const char* what;
    KnownLog known;
    LogIdentity told;
    std::int64_t position;
    LogFinding finding;
    std::int64_t reread;              // Behind
    std::vector<std::int64_t> froms;  // what is kept (Adopted, Behind)
    std::int64_t pushed;              // what is kept as the newest opening's pushes
  };
  const Case cases[] = {
      {"the same opening", known({"b", "a"}, {4, 0}, 9), {"b", 3}, 7, LogFinding::Same, 0, {}, 0},
      {"a server that names none", known({"b"}, {0}), {"", 3}, 7, LogFinding::Same, 0, {}, 0},
      {"a first opening", known({}, {}), {"a", std::nullopt}, 5, LogFinding::Adopted, 0, {5}, 0},
      {"a restart that lost nothing",
       known({"a"}, {0}, 6),
       {"b", 7},
       7,
       LogFinding::Adopted,
       0,
       {7, 0},
       0},
      {"a log cut before the position",
       known({"a"}, {0}),
       {"b", 4},
       7,
       LogFinding::Behind,
       4,
       {4, 0},
       0},
      // Pushed past the cut but not yet read that far: nothing unread is passed over.
      {"a log cut after the position, before a push",
       known({"a"}, {0}, 9),
       {"b", 6},
       5,
       LogFinding::Behind,
       5,
       {5, 0},
       0},
      // A push the answering opening gave: in its log, whatever the cut of the older one.
      {"a push to the answering opening",
       known({"a"}, {0}, 0, {{"b", 8, 9}}),
       {"b", 7},
       7,
       LogFinding::Adopted,
       0,
       {7, 0},
       9},
      {"a push before the first read",
       known({}, {}, 0, {{"b", 1, 1}}),
       {"b", std::nullopt},
       0,
       LogFinding::Adopted,
       0,
       {0},
       1},
      // A push another opening gave: the answering one cannot vouch for it.
      {"a push to an opening the server was put back from",
       known({"a"}, {0}, 0, {{"b", 8, 9}}),
       {"c", 7},
       7,
       LogFinding::Behind,
       7,
       {7, 0},
       0},
      {"the same, given a seq below the position",
       known({"a"}, {0}, 0, {{"b", 4, 6}}),
       {"c", 10},
       10,
       LogFinding::Behind,
       3,
       {3, 0},
       0},
  };
  for (const Case& c : cases) {
    const LogCheck check = check_log(c.known, c.told, c.position);
    EXPECT_EQ(check.finding, c.finding) << c.what;
    if (c.finding == LogFinding::Same) continue;
    if (c.finding == LogFinding::Behind) {
      EXPECT_EQ(check.reread, c.reread) << c.what;
    }
    EXPECT_EQ(check.keep.ids.front(), c.told.id) << c.what;
    EXPECT_EQ(check.keep.froms, c.froms) << c.what;
    EXPECT_EQ(check.keep.pushed, c.pushed) << c.what;
    EXPECT_TRUE(check.keep.receipts.empty()) << c.what;
  }
}

// Pushed under "b" after reading under "a" to 7, then answered by "c": the server is asked about
// "b" alone before anything is read or sent again.
TEST(LogCheckTest, AsksAboutAnOpeningThatGavePushesBeforeFindingTheLogBehind) {
  struct Case {
    const char* what;
    LogIdentity answer;  // to the question about "b"
    LogFinding finding;
    std::int64_t reread;              // Behind
    std::vector<std::int64_t> froms;  // what is kept
    std::int64_t pushed;
  };
  const Case cases[] = {
      {"a restart that kept all of them", {"c", 9}, LogFinding::Adopted, 0, {7, 0}, 9},
      {"a put-back that kept some of them", {"c", 8}, LogFinding::Behind, 7, {7, 0}, 0},
      {"an opening the server never saw", {"c", 0}, LogFinding::Behind, 0, {0, 0}, 0},
      {"an answer from yet another opening", {"d", 9}, LogFinding::Behind, 7, {7, 0}, 0},
  };
  const KnownLog log = known({"a"}, {0}, 0, {{"b", 8, 9}});
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> asked;
    const LogCheck check = ASSERT_VALUE(
        check_log_asking(log, LogIdentity{"c", 7}, 7, [&](const LogNames& names, std::int64_t) {
          asked.emplace_back(names.ids, names.froms);
          return Result<LogIdentity>(c.answer);
        }));
    EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::string>>{{"b", "7"}})) << c.what;
    EXPECT_EQ(check.finding, c.finding) << c.what;
    if (c.finding == LogFinding::Behind) {
      EXPECT_EQ(check.reread, c.reread) << c.what;
    }
    EXPECT_EQ(check.keep.ids.front(), "c") << c.what;
    EXPECT_EQ(check.keep.froms, c.froms) << c.what;
    EXPECT_EQ(check.keep.pushed, c.pushed) << c.what;
  }
  // Nothing to ask when the answering opening holds everything.
  int questions = 0;
  const auto ask = [&](const LogNames&, std::int64_t) {
    ++questions;
    return Result<LogIdentity>(LogIdentity{"c", 9});
  };
  EXPECT_EQ(
      ASSERT_VALUE(check_log_asking(known({"a"}, {0}, 0, {{"c", 8, 9}}), {"c", 7}, 7, ask)).finding,
      LogFinding::Adopted);
  EXPECT_EQ(questions, 0);
}

TEST(LogMemoryTest, ReceiptsAreKeptWithTheirOpeningAndReadBackWithWhereReadingBegan) {
  TempStore store;
  const LogKeys keys = account_log_keys();
  // Ids kept by earlier versions carry no starting point: they read as 0.
  ASSERT_OK(meta_set(*store, meta_key::kSyncLogIds, std::string("b,a")));
  KnownLog log = ASSERT_VALUE(read_known_log(*store, keys));
  EXPECT_EQ(log.ids, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(log.froms, (std::vector<std::int64_t>{0, 0}));

  ASSERT_OK(note_pushed(*store, keys, PushReceipt{12, "b"}));
  ASSERT_OK(note_pushed(*store, keys, PushReceipt{15, "c"}));
  ASSERT_OK(note_pushed(*store, keys, PushReceipt{14, "c"}));
  ASSERT_OK(note_pushed(*store, keys, PushReceipt{16, ""}));  // a server that names none
  log = ASSERT_VALUE(read_known_log(*store, keys));
  EXPECT_EQ(log.pushed, 12);
  EXPECT_EQ(log.receipts, (std::vector<OpeningReceipts>{{"c", 14, 15}}));

  // The pull answered by "c": its pushes become the newest opening's, read from 13 on.
  const LogCheck check = check_log(log, LogIdentity{"c", 13}, 13);
  ASSERT_EQ(check.finding, LogFinding::Adopted);
  ASSERT_OK(keep_log_identity(*store, keys, check));
  EXPECT_EQ(meta_get(*store, meta_key::kSyncLogIds).value(), "c@13,b@0,a@0");
  EXPECT_EQ(meta_get(*store, meta_key::kSyncReceipts).value(), std::nullopt);
  log = ASSERT_VALUE(read_known_log(*store, keys));
  EXPECT_EQ(log.pushed, 15);
  EXPECT_EQ(log.names().ids, "c,b,a");
  EXPECT_EQ(log.names().froms, "13,0,0");
}

}  // namespace
}  // namespace brindo::testing
