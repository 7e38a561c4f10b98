#pragma once
// The client of the sync server: append-only logs of sealed blobs, one per account and one per
// shared space. Every call blocks until its reply is read or it moved nothing for 60 seconds, adds
// no context text of its own, and turns failures into the messages the user sees (see
// sync_http_error). A SyncClient is made for one piece of work, used by one thread, and dropped;
// it never holds the sync secret, only the values derived from it.
//
// Server addresses that are not this computer must use https: a plain http:// address for any
// other host is refused before anything is sent, and an address without a scheme means https.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/base/json.h"
#include "net/http_transport.h"
#include "sync/sync_key.h"

namespace brindo {

struct SyncClient {
  std::string url;      // base URL; request paths are appended unchanged
  std::string account;  // account_id of the sync secret
  std::string auth;     // auth_token of the sync secret
  std::string device;   // this device's id
  std::shared_ptr<HttpTransport> agent;
};

// One stored blob as the server lists it.
struct PullItem {
  std::int64_t seq = 0;
  std::string device;  // the device that pushed it
  std::string blob;    // the envelope in base64, not decoded here
};

// A page of a space's log; `closed` says the owner closed the space.
struct PullReply {
  std::vector<PullItem> blobs;
  bool closed = false;
};

// What a pull reply says of the log's identity on the server (headers X-Log-Id, X-Log-Since;
// a server that does not say leaves both empty): the id of the server's current opening of its
// database, and, for a pull that named only other ids, the position from which the log holds
// everything the puller may have read or pushed under them.
struct LogIdentity {
  std::string id;
  std::optional<std::int64_t> since;
};

struct AccountPage {
  std::vector<PullItem> items;
  LogIdentity log;
};

enum class SpacePullOutcome { Pulled, Left };
struct SpacePull {
  SpacePullOutcome outcome = SpacePullOutcome::Pulled;
  PullReply reply;  // empty unless Pulled
  LogIdentity log;
};

// Stored, or the share state the caller ends the share with: "stopped" (410) or "left" (403).
enum class SpacePushOutcome { Stored, Stopped, Left };
std::string_view share_state_text(SpacePushOutcome outcome);  // "stopped", "left"; "" for Stored

// What a push's reply says: the seq the server gave the blob (0 when it names none) and the id
// of the opening of its database that gave it (X-Log-Id; empty when the server does not say).
struct PushReceipt {
  std::int64_t seq = 0;
  std::string log;
};

struct AccountFilePush {
  bool full = false;     // the account's attachment space on the server is full
  std::int64_t seq = 0;  // the blob's seq when sent
  std::string log;       // the opening that gave it (see PushReceipt)
};
enum class SpaceFilePushOutcome { Sent, Full, Gone };

// One shared space's position for the long poll; `after` is sent as it stands.
struct SpaceWaitPosition {
  std::string space;
  std::string after;
};

// How long a request to the sync server may go without moving a byte (connecting included)
// before it fails. A request that keeps moving has no bound on its whole time: a large file
// over a slow link takes what it takes.
inline constexpr std::chrono::seconds kSyncStallTime{60};

// The default agent, libcurl cutting a request that stalls for `stall`, whose transfers also end
// (and later ones fail) once `stop` is asked for: the program's quit, for the commands that
// sync or share.
std::shared_ptr<HttpTransport> sync_agent(std::stop_token stop = {},
                                          std::chrono::seconds stall = kSyncStallTime);

// A client for `url` with the account id and token of `secret`. `agent` defaults to
// sync_agent(). Never fails.
SyncClient sync_client(std::string url, const SyncKey& secret, std::string device,
                       std::shared_ptr<HttpTransport> agent = nullptr);

// `method` to url + path_and_query with X-Account, X-Device and Authorization, unsent.
HttpRequest sync_request(const SyncClient& client, std::string_view method,
                         std::string_view path_and_query);

// Sends through `agent` after the address check. A transport failure becomes
// "Cannot reach the sync server (<description>)"; a reply of any status is returned.
[[nodiscard]] Result<HttpResponse> send_sync_request(HttpTransport& agent,
                                                     const HttpRequest& request);

// The user's message for a failure status: 401 "The sync server refused this sync code"; an
// error reply "no such account" the no-device message; any other `error` text as it stands;
// otherwise "Sync server error <status>: <body>".
Error sync_http_error(const HttpResponse& reply);

// Null unless `url` is a plain http address of a host other than this computer, in which case
// the message refusing it.
std::optional<Error> insecure_server_error(std::string_view url);

// The openings a pull names: `ids` (joined by ",", newest first; empty for none) goes out as
// X-Log-Id, `froms` (where reading under each began, in the same places) as X-Log-From.
struct LogNames {
  std::string ids;
  std::string froms;
};

// The pulls.
[[nodiscard]] Result<std::vector<PullItem>> pull_account(SyncClient& client, std::int64_t after);
[[nodiscard]] Result<AccountPage> pull_account_page(SyncClient& client, std::int64_t after,
                                                    const LogNames& known);
[[nodiscard]] Result<SpacePull> pull_space(SyncClient& client, std::string_view space,
                                           std::int64_t after, const LogNames& known = {});
// The seq the server gave the pushed batch; `receipt`, when given, receives the whole receipt.
[[nodiscard]] Result<std::int64_t> push_account(SyncClient& client,
                                                std::span<const std::uint8_t> sealed,
                                                PushReceipt* receipt = nullptr);
[[nodiscard]] Result<AccountFilePush> push_account_file(SyncClient& client,
                                                        std::span<const std::uint8_t> sealed);
// The space pushes do not need their reply; `receipt`, when given, receives what it says.
[[nodiscard]] Result<SpacePushOutcome> push_space(SyncClient& client, std::string_view space,
                                                  std::span<const std::uint8_t> sealed,
                                                  PushReceipt* receipt = nullptr);
[[nodiscard]] Result<SpaceFilePushOutcome> push_space_file(SyncClient& client,
                                                           std::string_view space,
                                                           std::span<const std::uint8_t> sealed,
                                                           PushReceipt* receipt = nullptr);
// The long poll: true when blobs arrived after the given positions.
[[nodiscard]] Result<bool> wait_for_changes(SyncClient& client, std::int64_t after,
                                            std::span<const SpaceWaitPosition> spaces);

// A sync server reply without the fields it must carry.
inline constexpr const char* kBadReply = "bad reply from sync server";
// The server has no account for the code: no device has pushed with it yet.
inline constexpr const char* kNoDeviceWithCode =
    "No device has turned sync on with this code yet. Check the code, or open Brindo on the "
    "device that made it and let it sync first.";

// Probes a code the user typed: true when the server has a log for its account, false on 404.
// Trailing "/" are removed from `url`. Errors: "That sync code is not valid" and the messages
// of sync_http_error.
[[nodiscard]] Result<bool> check_sync_code(std::string_view url, std::string_view code,
                                           std::string device,
                                           std::shared_ptr<HttpTransport> agent = nullptr);

// `url` without trailing "/".
std::string_view trim_trailing_slashes(std::string_view url);

// Reads the body of a successful reply as JSON: "Failed to read JSON: <reader's fault>".
[[nodiscard]] Result<Json> read_reply_json(const HttpResponse& reply);

}  // namespace brindo
