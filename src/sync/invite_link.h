#pragma once
// Invite links: the invite page address, "#", the server's token, ".", and the invite key in
// compact sync-code form. Only the part after the last "#" matters to this program, so links
// made for another page (the older ".../join#...") read the same.

#include <memory>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "net/http_transport.h"
#include "sync/payload_records.h"
#include "sync/sync_key.h"

namespace brindo {

struct InviteLink {
  std::string token;  // 8 to 64 bytes, as the server issued it
  SyncKey key{};      // the invite key
};

// An opened invite with the server's answers.
struct PeekedInvite {
  InviteInfo info;
  bool used = false;
  bool expired = false;
};

// The page on which invite links open: "/brindo/join.html" on the maker's web host (set at
// build time).
std::string_view invite_page_url();

// invite_page_url() + "#" + token + "." + the compact text of `key`.
std::string make_invite_link(std::string_view token, const SyncKey& key);

// Reads a pasted link (or just the part after "#"). Every failure is
// "That is not a whole invite link. Copy all of it and try again.".
[[nodiscard]] Result<InviteLink> parse_invite_link(std::string_view text);

// Reads the link, fetches the sealed invite from `base_url` without the account's credentials
// and opens it with the link's key. Errors: those of parse_invite_link and
// peek_invite_request; an invite that does not open under the key gives the not-whole-link
// message; a record that does not read gives the reader's error. Changes nothing.
[[nodiscard]] Result<PeekedInvite> peek_invite(std::string_view base_url, std::string_view link,
                                               std::shared_ptr<HttpTransport> agent = nullptr);

}  // namespace brindo
