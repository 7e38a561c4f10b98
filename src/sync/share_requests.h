#pragma once
// The share calls of the sync server: creating a space, storing an invite, joining, leaving
// and closing, all POSTed as JSON with the account's headers; and the invite peek, the one call
// made without them.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/base/json.h"
#include "net/bytes.h"
#include "sync/sync_client.h"

namespace brindo {

// The answer to an invite the server no longer knows.
inline constexpr const char* kInviteUsed =
    "This invite was used already or has expired. Ask for a new one.";

// POSTs `body` as JSON to `path` and gives the reply's JSON value whole. An empty or non-JSON
// success body fails with "Failed to read JSON: ..."; failures give sync_http_error's message.
[[nodiscard]] Result<Json> post_share_json(SyncClient& client, std::string_view path,
                                           const Json& body);

// "/v1/share/create" {"space"}; the reply is not used.
[[nodiscard]] Status create_space(SyncClient& client, std::string_view space);
// "/v1/share/invite" {"space", "wrapped" in base64}; gives the invite token, or
// "bad reply from sync server" when the reply has no text `token`.
[[nodiscard]] Result<std::string> store_invite(SyncClient& client, std::string_view space,
                                               std::span<const std::uint8_t> wrapped);
// "/v1/share/join" {"token"}; gives the reply's `space` when it is text, nothing otherwise.
[[nodiscard]] Result<std::optional<std::string>> join_space(SyncClient& client,
                                                            std::string_view token);
// "/v1/share/leave" {"space"}; a refusal saying "not shared with you" counts as done.
[[nodiscard]] Status leave_space(SyncClient& client, std::string_view space);
// "/v1/share/close" {"space"}.
[[nodiscard]] Status close_space(SyncClient& client, std::string_view space);

// What the server keeps of an invite: the sealed InviteInfo and whether it was used or expired.
struct InvitePeekReply {
  Bytes wrapped;
  bool used = false;
  bool expired = false;
};

// POST base_url (trailing "/" removed) + "/v1/share/peek" {"token"}, on a client of its own
// without the account's headers. 400 and 404 give "This invite was used already or has
// expired. Ask for a new one."; a `wrapped` that is not base64 gives
// "bad reply from sync server"; other failures give sync_http_error's message.
[[nodiscard]] Result<InvitePeekReply> peek_invite_request(
    std::string_view base_url, std::string_view token,
    std::shared_ptr<HttpTransport> agent = nullptr);

}  // namespace brindo
