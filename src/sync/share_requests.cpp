/*
 * Builds the share requests and turns their replies into results. post_share_json carries the
 * calls made as an account: it adds the JSON body, sends, maps a status of 400 or more to an
 * error, and parses the rest. The peek builds its own request, since it has no SyncClient and
 * gives 400 and 404 a meaning of their own. Reply members are read by type, so one of the wrong
 * type counts as missing.
 */
#include "sync/share_requests.h"

#include "core/base/base64.h"

namespace brindo {
namespace {

HttpRequest json_post(HttpRequest request, const Json& body) {
  request.headers.emplace_back("Content-Type", "application/json");
  request.body = json_compact(body);
  return request;
}

bool bool_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return false;
  auto it = object.find(key);
  // A member that is missing or not a boolean reads as false, so neither 1 nor "true" counts.
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

std::optional<std::string> text_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

Result<Json> post_share_json(SyncClient& client, std::string_view path, const Json& body) {
  const HttpResponse reply = BRINDO_TRY(
      send_sync_request(*client.agent, json_post(sync_request(client, "POST", path), body)));
  // The status is checked before the body is parsed, because an error reply need not hold JSON.
  if (reply.status >= 400) return fail(sync_http_error(reply));
  return read_reply_json(reply);
}

Status create_space(SyncClient& client, std::string_view space) {
  BRINDO_TRY(post_share_json(client, "/v1/share/create", Json{{"space", space}}));
  return {};
}

Result<std::string> store_invite(SyncClient& client, std::string_view space,
                                 std::span<const std::uint8_t> wrapped) {
  const Json reply = BRINDO_TRY(post_share_json(
      client, "/v1/share/invite", Json{{"space", space}, {"wrapped", base64_encode(wrapped)}}));
  auto token = text_member(reply, "token");
  if (!token) return fail(kBadReply, ErrorKind::kCorrupt);
  return std::move(*token);
}

Result<std::optional<std::string>> join_space(SyncClient& client, std::string_view token) {
  const Json reply = BRINDO_TRY(post_share_json(client, "/v1/share/join", Json{{"token", token}}));
  // A reply without a text `space` is still a success, holding nullopt; join_share rejects it when
  // it compares the ids.
  return text_member(reply, "space");
}

Status leave_space(SyncClient& client, std::string_view space) {
  auto reply = post_share_json(client, "/v1/share/leave", Json{{"space", space}});
  // The error text is all that tells this case apart, so a change in the server's wording would
  // turn a repeated leave into an error.
  if (!reply && reply.error().full().find("not shared with you") == std::string::npos)
    return fail(std::move(reply).error());
  return {};
}

Status close_space(SyncClient& client, std::string_view space) {
  BRINDO_TRY(post_share_json(client, "/v1/share/close", Json{{"space", space}}));
  return {};
}

Result<InvitePeekReply> peek_invite_request(std::string_view base_url, std::string_view token,
                                            std::shared_ptr<HttpTransport> agent) {
  if (!agent) agent = sync_agent();
  HttpRequest request;
  request.method = "POST";
  request.url = std::string(trim_trailing_slashes(base_url)) + "/v1/share/peek";
  const HttpResponse reply =
      BRINDO_TRY(send_sync_request(*agent, json_post(std::move(request), Json{{"token", token}})));
  // Must stand before the general check below, which would otherwise take both statuses and give
  // the generic error.
  if (reply.status == 400 || reply.status == 404) return fail(kInviteUsed, ErrorKind::kNotFound);
  if (reply.status >= 400) return fail(sync_http_error(reply));
  const Json body = BRINDO_TRY(read_reply_json(reply));
  auto wrapped = base64_decode(text_member(body, "wrapped").value_or(""));
  if (!wrapped) return fail(kBadReply, ErrorKind::kCorrupt);
  return InvitePeekReply{std::move(*wrapped), bool_member(body, "used"),
                         bool_member(body, "expired")};
}

}  // namespace brindo
