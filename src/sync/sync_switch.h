#pragma once
// Whether this device syncs, with which account and through which server: a handful of
// device-local `meta` keys (named in core/store/meta_keys.h), read and written here.
//
//   sync_code, sync_url   the account's code (canonical text) and the server's base URL; sync is
//                         on exactly when both are present (an empty value counts as present)
//   sync_after            the highest account-log seq already pulled, decimal text
//   sync_new              "1" while a new account has not been announced to the server yet
//   sync_check            "1" while a typed code still has to be probed against the server
//   sync_last             when the last run that moved anything ended (written by the run)
//   sync_prev_code, sync_prev_url, sync_prev_after
//                         what was in use when sync was last turned off
//   sync_sent_to          the account that holds this device's whole change log (the run)
//   file_up:...           upload marks of attachment files (the run)
//   sync_log_ids, sync_pushed, sync_receipts
//                         what the run remembers of the server's log (log_memory.h); gone when
//                         pulling starts again from 0
//
// Every function runs on a store the caller holds. Each read and write is a statement of its
// own, committed as it runs: a store error stops the operation at that step, what was written
// before stays, and calling again starts over and writes the same keys.

#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/store/store.h"
#include "net/random_source.h"
#include "sync/sync_settings.h"

namespace brindo {

// The server and secret while sync is on, nothing while it is off. A stored code that does
// not read gives "That sync code is not valid" (an error, not "off").
[[nodiscard]] Result<std::optional<SyncSettings>> read_sync_settings(Store& store);

// True exactly when no code is stored and an earlier one is: the front end then offers to turn
// sync back on.
[[nodiscard]] Result<bool> read_sync_code_texts(Store& store);

// Turns sync on with the server `url` (trailing "/" removed, nothing else checked) and the
// account of `code`, or a new account (a fresh secret from `random`) when `code` is nothing.
// Gives the account's code in canonical form. Decides what the next runs do: resend this
// device's whole log (every change unsynced again, every upload mark gone) when the account is
// new to it, where pulling starts, whether to announce a new account and whether to probe the
// code first. Errors: "That sync code is not valid" (before anything is read or written),
// "no randomness: ...", the store's.
[[nodiscard]] Result<std::string> enable_sync(Store& store, std::string_view url,
                                              const std::optional<std::string>& code,
                                              RandomSource& random = system_random());

// Turns sync on again with the code and server in use when it was turned off, without a probe.
// "This device has no earlier sync code" when either is missing; else as enable_sync.
[[nodiscard]] Result<std::string> turn_sync_back_on(Store& store);

// Turns sync off, keeping the code, server and position as the earlier ones (when sync was on),
// and keeping what was sent, the upload marks and the shares, so that turning back on with the
// same code resends nothing.
[[nodiscard]] Status disable_sync(Store& store);

}  // namespace brindo
