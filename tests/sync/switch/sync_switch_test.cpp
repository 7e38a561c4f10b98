/*
 * Turns sync on, off and on again against a temporary store and checks the bookkeeping left in the
 * meta table and in the synced flags of the change log. Turning on writes the code, address and
 * read position; turning off moves them to sync_prev_ keys, from which they can be restored. What
 * sync_sent_to holds bears on whether logged changes have to be sent again. The tests mostly
 * compare the whole set of sync keys at once, so a key left behind fails them just as a missing
 * one does.
 */
#include "sync/sync_switch.h"

#include <gtest/gtest.h>

#include <map>

#include "core/store/txn.h"
#include "support/fixed_random.h"
#include "support/result_asserts.h"
#include "support/sync_test_keys.h"
#include "support/temp_store.h"

namespace brindo {
namespace {

using testing::TempStore;

const std::string kCode = format_sync_code(testing::counting_key());
// Differs from the counting key in its first byte alone, which is enough to make it the key of
// another account.
SyncKey other_key() {
  SyncKey k = testing::counting_key();
  k[0] = 0xff;
  return k;
}
const std::string kOtherCode = format_sync_code(other_key());

class SyncSwitchTest : public ::testing::Test {
 protected:
  Store& db() { return *store_; }

  std::optional<std::string> meta(std::string_view key) { return meta_get(db(), key).value(); }
  void put(std::string_view key, std::optional<std::string> value) {
    ASSERT_OK(meta_set(db(), key, value));
  }
  // Every sync key of meta that is set, for one-line comparisons.
  std::map<std::string, std::string> sync_keys() {
    std::map<std::string, std::string> out;
    const auto rows = db().conn.query_rows(
        "SELECT key, value FROM meta WHERE key LIKE 'sync%' OR key LIKE 'file_up:%'", {},
        [](const Statement& s) -> Result<std::pair<std::string, std::string>> {
          return std::pair(s.get<std::string>(0).value(), s.get<std::string>(1).value());
        });
    for (const auto& [k, v] : rows.value()) out[k] = v;
    return out;
  }
  std::int64_t unsynced() {
    return db()
        .conn.query_value<std::int64_t>("SELECT COUNT(*) FROM changes WHERE synced = 0")
        .value();
  }
  // Two logged changes, both marked synced.
  void synced_log() {
    auto txn = begin_txn(db(), "Capture", TxnKind::Do).value();
    ASSERT_OK(insert_row(txn, EntityKind::Task, {{"title", "a"}}));
    ASSERT_OK(commit_txn(std::move(txn)));
    // Has no WHERE clause, so changes logged before this call are marked as synced too. Call it
    // after enable_sync when a test needs a synced log, since enabling can mark the log unsynced
    // again.
    ASSERT_TRUE(db().conn.execute("UPDATE changes SET synced = 1"));
  }

  TempStore store_;
};

TEST_F(SyncSwitchTest, ANewAccountResendsTheWholeLogAndAnnouncesItself) {
  synced_log();
  put("file_up:abc", "1");
  put("file_up:space:abc", "1");
  put("sync_sent_to", "someone");
  // With no code given, enable_sync draws the new key from this source, so the key is 7 in each
  // byte and the returned code can be predicted.
  testing::FixedRandom random({7});
  const auto code = ASSERT_VALUE(enable_sync(db(), "https://sync.example/", std::nullopt, random));
  SyncKey sevens;
  sevens.fill(7);
  EXPECT_EQ(code, format_sync_code(sevens));
  // Guards the next check, which an empty log would pass with 0 on both sides.
  EXPECT_GT(unsynced(), 0);
  EXPECT_EQ(unsynced(),
            db().conn.query_value<std::int64_t>("SELECT COUNT(*) FROM changes").value());
  // Both file_up: marks and sync_sent_to are gone, since they told of uploads to an earlier
  // account. The new account gets sync_new, not the sync_check that a typed code of another
  // account gets below.
  EXPECT_EQ(sync_keys(),
            (std::map<std::string, std::string>{{"sync_after", "0"},
                                                {"sync_code", code},
                                                {"sync_new", "1"},
                                                {"sync_url", "https://sync.example"}}));
  const auto settings = read_sync_settings(db()).value();
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->url, "https://sync.example");
  EXPECT_EQ(settings->secret, sevens);
}

TEST_F(SyncSwitchTest, OffAndBackOnWithTheSameCodeContinuesWhereItStopped) {
  ASSERT_OK(enable_sync(db(), "http://127.0.0.1:9", kCode));
  // These values are put in after enabling because enable_sync sets the read position itself; 41
  // stands for a device that has already read part of the log.
  put("sync_sent_to", account_id(testing::counting_key()));
  put("sync_after", "41");
  put("sync_last", "2026-01-01T00:00:00Z");
  synced_log();
  ASSERT_OK(disable_sync(db()));
  ASSERT_TRUE(disable_sync(db()));  // twice: the earlier code survives
  EXPECT_FALSE(read_sync_settings(db()).value());
  EXPECT_TRUE(read_sync_code_texts(db()).value());
  // Code, address and position now sit under sync_prev_ keys, and sync_last is dropped.
  // sync_sent_to stays, so that turning back on can tell that the log already went to this
  // account.
  EXPECT_EQ(sync_keys(), (std::map<std::string, std::string>{
                             {"sync_prev_after", "41"},
                             {"sync_prev_code", kCode},
                             {"sync_prev_url", "http://127.0.0.1:9"},
                             {"sync_sent_to", account_id(testing::counting_key())}}));

  // The earlier values move back and their sync_prev_ copies go. Reading resumes at 41 instead of
  // 0, and the log stays synced, so nothing is sent twice.
  ASSERT_EQ(turn_sync_back_on(db()).value(), kCode);
  EXPECT_FALSE(read_sync_code_texts(db()).value());
  EXPECT_EQ(unsynced(), 0);
  EXPECT_EQ(sync_keys(), (std::map<std::string, std::string>{
                             {"sync_after", "41"},
                             {"sync_code", kCode},
                             {"sync_sent_to", account_id(testing::counting_key())},
                             {"sync_url", "http://127.0.0.1:9"}}));
}

TEST_F(SyncSwitchTest, ATypedCodeOfAnotherAccountResendsOnlyWhenTheLogWentSomewhere) {
  // The log went to the counting account: typing another code resends it and probes.
  ASSERT_OK(enable_sync(db(), "https://s", kCode));
  put("sync_sent_to", account_id(testing::counting_key()));
  put("file_up:x", "1");
  synced_log();
  ASSERT_OK(enable_sync(db(), "https://s", kOtherCode));
  EXPECT_GT(unsynced(), 0);
  // The old account's sync_sent_to and file_up: marks are dropped along with the synced flags.
  EXPECT_EQ(sync_keys(), (std::map<std::string, std::string>{{"sync_after", "0"},
                                                             {"sync_check", "1"},
                                                             {"sync_code", kOtherCode},
                                                             {"sync_url", "https://s"}}));

  // Nothing was ever sent: another code resends nothing, yet probes.
  TempStore fresh;
  Store& s = *fresh;
  // An earlier code parked by turning sync off, with position 9. It belongs to another account
  // than the code typed next, so 9 must not carry over: reading starts at 0 and the parked code is
  // discarded.
  ASSERT_OK(meta_set(s, "sync_prev_code", kCode));
  ASSERT_OK(meta_set(s, "sync_prev_url", "https://s"));
  ASSERT_OK(meta_set(s, "sync_prev_after", "9"));
  ASSERT_OK(enable_sync(s, "https://s", kOtherCode));
  EXPECT_EQ(meta_get(s, "sync_check").value(), "1");
  EXPECT_EQ(meta_get(s, "sync_after").value(), "0");
  EXPECT_FALSE(meta_get(s, "sync_prev_code").value());
}

TEST_F(SyncSwitchTest, RefusalsWriteNothing) {
  EXPECT_EQ(enable_sync(db(), "https://s", std::string("not a code")).error().message(),
            "That sync code is not valid");
  testing::FailingRandom broken("gone");
  EXPECT_EQ(enable_sync(db(), "https://s", std::nullopt, broken).error().message(),
            "no randomness: gone");
  EXPECT_EQ(turn_sync_back_on(db()).error().message(), "This device has no earlier sync code");
  // Checked after all three refusals, so a failed call that had stored a code, address or position
  // before giving up would show here.
  EXPECT_TRUE(sync_keys().empty());
  EXPECT_FALSE(read_sync_code_texts(db()).value());

  // A stored code that cannot be parsed is reported as an error, not as sync being off, which
  // would read as an empty value.
  put("sync_code", "garbage");
  put("sync_url", "https://s");
  EXPECT_EQ(read_sync_settings(db()).error().message(), "That sync code is not valid");
}

TEST_F(SyncSwitchTest, UrlsLoseOnlyTheirTrailingSlashes) {
  // The second address keeps its path: only slashes at the very end are cut, however many there
  // are.
  for (const auto& [given, stored] : std::vector<std::pair<std::string, std::string>>{
           {"https://a.example///", "https://a.example"},
           {"https://a.example/base", "https://a.example/base"}}) {
    ASSERT_OK(enable_sync(db(), given, kCode));
    EXPECT_EQ(meta("sync_url"), stored);
  }
}

}  // namespace
}  // namespace brindo
