/*
 * Builds invite links, takes them apart again and opens the invite behind one. A link carries a
 * token and a key: peek_invite sends only the token to the server, then opens the sealed reply
 * locally with the key. Parsing undoes what make_invite_link joins, and its failures share one
 * message.
 */
#include "sync/invite_link.h"

#include "core/base/text.h"
#include "sync/envelope.h"
#include "sync/share_requests.h"

namespace brindo {
namespace {

constexpr const char* kNotWhole = "That is not a whole invite link. Copy all of it and try again.";

}  // namespace

std::string_view invite_page_url() {
  // Built once and kept for the life of the program, so the returned view stays valid.
  static const std::string page = std::string(BRINDO_INVITE_HOST) + "/brindo/join.html";
  return page;
}

std::string make_invite_link(std::string_view token, const SyncKey& key) {
  return std::string(invite_page_url()) + "#" + std::string(token) + "." +
         compact_sync_code(format_sync_code(key));
}

Result<InviteLink> parse_invite_link(std::string_view text) {
  const std::string clean = sanitize_utf8(text);
  std::string_view rest = trim_white_space(clean);
  if (const std::size_t hash = rest.rfind('#'); hash != std::string_view::npos)
    rest.remove_prefix(hash + 1);
  // Without a "#" the whole text is read. Splitting at the last dot leaves earlier dots in the
  // token: "abcd.efgh.KEY" gives the token "abcd.efgh".
  const std::size_t dot = rest.rfind('.');
  if (dot == std::string_view::npos) return fail(kNotWhole, ErrorKind::kRefusedInput);
  const std::string_view token = rest.substr(0, dot);
  if (token.size() < 8 || token.size() > 64) return fail(kNotWhole, ErrorKind::kRefusedInput);
  auto key = parse_sync_code(rest.substr(dot + 1));
  if (!key) return fail(kNotWhole, ErrorKind::kRefusedInput);
  return InviteLink{std::string(token), *key};
}

Result<PeekedInvite> peek_invite(std::string_view base_url, std::string_view link,
                                 std::shared_ptr<HttpTransport> agent) {
  const InviteLink invite = BRINDO_TRY(parse_invite_link(link));
  const InvitePeekReply reply =
      BRINDO_TRY(peek_invite_request(base_url, invite.token, std::move(agent)));
  auto opened = open_envelope(invite.key, reply.wrapped);
  if (!opened) return fail(kNotWhole, ErrorKind::kRefusedInput);
  InviteInfo info = BRINDO_TRY(read_invite_info(*opened));
  // A used or expired invite is still a success here; the flags are handed on for the caller to
  // judge.
  return PeekedInvite{std::move(info), reply.used, reply.expired};
}

}  // namespace brindo
