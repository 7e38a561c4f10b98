/*
 * Keeps the sync state as separate meta keys, where a missing key is itself a state. Turning sync
 * off copies the code, server and position to the earlier keys and then clears the current ones;
 * turning it on compares accounts to decide how much of that past still holds, writes the current
 * keys and drops the earlier ones. Going back on takes the same path as typing the stored code.
 */
#include "sync/sync_switch.h"

#include "core/store/meta_keys.h"
#include "sync/sync_client.h"
#include "sync/sync_key.h"

namespace brindo {

Result<std::optional<SyncSettings>> read_sync_settings(Store& store) {
  const auto code = BRINDO_TRY(meta_get(store, meta_key::kSyncCode));
  const auto url = BRINDO_TRY(meta_get(store, meta_key::kSyncUrl));
  if (!code || !url) return std::optional<SyncSettings>();
  const SyncKey secret = BRINDO_TRY(parse_sync_code(*code));
  return std::optional<SyncSettings>(SyncSettings{*url, secret});
}

Result<bool> read_sync_code_texts(Store& store) {
  const auto code = BRINDO_TRY(meta_get(store, meta_key::kSyncCode));
  if (code) return false;
  const auto prev = BRINDO_TRY(meta_get(store, meta_key::kSyncPrevCode));
  return prev.has_value();
}

namespace {

// A stored code that does not parse counts as none, so a damaged one cannot stop the user from
// entering another.
std::optional<std::string> account_of_code(const std::optional<std::string>& code) {
  if (!code) return std::nullopt;
  auto key = parse_sync_code(*code);
  if (!key) return std::nullopt;
  return account_id(*key);
}

Status set_or_delete(Store& store, std::string_view key, bool set) {
  return meta_set(store, key, set ? std::optional<std::string>("1") : std::nullopt);
}

}  // namespace

Result<std::string> enable_sync(Store& store, std::string_view url,
                                const std::optional<std::string>& code, RandomSource& random) {
  const bool typed = code.has_value();
  const SyncKey secret =
      typed ? BRINDO_TRY(parse_sync_code(*code)) : BRINDO_TRY(random_key(random));
  const std::string account = account_id(secret);

  const auto sent_to = BRINDO_TRY(meta_get(store, meta_key::kSyncSentTo));
  const auto prev_code = BRINDO_TRY(meta_get(store, meta_key::kSyncPrevCode));
  const auto current_code = BRINDO_TRY(meta_get(store, meta_key::kSyncCode));
  // A retry after a failed write can find both codes stored. The earlier one wins, so the position
  // is judged as on the first try.
  const auto earlier_account = account_of_code(prev_code ? prev_code : current_code);

  bool same = false;
  if (typed) same = sent_to ? *sent_to == account : earlier_account == account;

  const auto prev_after = BRINDO_TRY(meta_get(store, meta_key::kSyncPrevAfter));
  // The earlier position counts in the log of the code last turned off. Turned off at 120 on
  // account A, typing A resumes at 120; with B turned off but A in sync_sent_to, typing A makes
  // `same` true yet starts at 0.
  const std::string after = prev_after && same && earlier_account == account ? *prev_after : "0";

  // The synced flags and upload marks speak for the account in sync_sent_to; for another account,
  // everything must go again.
  if (!typed || (sent_to && !same)) {
    BRINDO_TRY(store.conn.execute("UPDATE changes SET synced = 0"));
    BRINDO_TRY(store.conn.execute("DELETE FROM meta WHERE substr(key, 1, length(?1)) = ?1",
                                  {meta_key::kFileUpPrefix}));
    BRINDO_TRY(meta_set(store, meta_key::kSyncSentTo, std::nullopt));
  }
  BRINDO_TRY(set_or_delete(store, meta_key::kSyncNew, !typed));
  BRINDO_TRY(set_or_delete(store, meta_key::kSyncCheck, typed && !same));
  BRINDO_TRY(meta_set(store, meta_key::kSyncUrl, std::string(trim_trailing_slashes(url))));
  const std::string canonical = format_sync_code(secret);
  BRINDO_TRY(meta_set(store, meta_key::kSyncCode, canonical));
  BRINDO_TRY(meta_set(store, meta_key::kSyncAfter, after));
  // Reading the log from its start, the device has read and pushed nothing of it yet.
  if (after == "0")
    for (std::string_view key :
         {meta_key::kSyncLogIds, meta_key::kSyncPushed, meta_key::kSyncReceipts})
      BRINDO_TRY(meta_set(store, key, std::nullopt));
  // Dropped last, so that after a failure further up turn_sync_back_on still finds the code and
  // server it needs.
  for (std::string_view key :
       {meta_key::kSyncPrevCode, meta_key::kSyncPrevUrl, meta_key::kSyncPrevAfter})
    BRINDO_TRY(meta_set(store, key, std::nullopt));
  return canonical;
}

Result<std::string> turn_sync_back_on(Store& store) {
  const auto code = BRINDO_TRY(meta_get(store, meta_key::kSyncPrevCode));
  const auto url = BRINDO_TRY(meta_get(store, meta_key::kSyncPrevUrl));
  if (!code || !url) return fail("This device has no earlier sync code");
  return enable_sync(store, *url, *code);
}

Status disable_sync(Store& store) {
  const auto code = BRINDO_TRY(meta_get(store, meta_key::kSyncCode));
  const auto url = BRINDO_TRY(meta_get(store, meta_key::kSyncUrl));
  if (code && url) {
    BRINDO_TRY(meta_set(store, meta_key::kSyncPrevCode, *code));
    BRINDO_TRY(meta_set(store, meta_key::kSyncPrevUrl, *url));
    const auto after = BRINDO_TRY(meta_get(store, meta_key::kSyncAfter));
    BRINDO_TRY(meta_set(store, meta_key::kSyncPrevAfter, after));
  }
  // Runs after the copies are stored. If it stops once the URL is gone, a second call skips the
  // copying and leaves the earlier keys intact.
  for (std::string_view key : {meta_key::kSyncUrl, meta_key::kSyncCode, meta_key::kSyncAfter,
                               meta_key::kSyncLast, meta_key::kSyncNew, meta_key::kSyncCheck})
    BRINDO_TRY(meta_set(store, key, std::nullopt));
  return {};
}

}  // namespace brindo
