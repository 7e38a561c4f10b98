/*
 * Speaks the sync server's HTTP protocol: it builds requests with the account, device and bearer
 * headers, and turns statuses and JSON replies into typed results or errors. Requests go out
 * through send_sync_request, which checks the address before the transport is used. Each call
 * first picks out the statuses that have a meaning of their own there, then fails on what is left
 * from 400 up, and reads a success body last. Nothing is remembered between calls: the caller
 * passes the position as `after` and the log names it knows, and gets back the new ones to keep.
 */
#include "sync/sync_client.h"

#include <curl/curl.h>

#include <charconv>
#include <limits>

#include "core/base/json_decode.h"
#include "core/base/json_reader.h"
#include "core/base/text.h"

namespace brindo {
namespace {

constexpr const char* kNoDevice = kNoDeviceWithCode;

// Everything below 400 passes, so a caller must pick out statuses such as 403, 410 or 507 before
// or apart from this test.
bool is_success(const HttpResponse& reply) { return reply.status < 400; }

// A failure body as text; one that is not UTF-8 cannot be read as text and counts as empty.
std::string_view body_text(const HttpResponse& reply) {
  // The view points into `reply`, so it must not outlive it.
  return is_valid_utf8(reply.body) ? std::string_view(reply.body) : std::string_view();
}

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which bytes above 127 become where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool is_loopback_host(std::string_view host) {
  const std::string h = lower(host);
  if (h == "localhost" || h == "::1" || h == "[::1]") return true;
  if (!h.starts_with("127.")) return false;
  return h.find_first_not_of("0123456789.") == std::string::npos;
}

// Takes an item in either of two shapes, an array like [7, "dev", "blob"] or an object with those
// three names. The three readers are shared, so both shapes apply the same type checks.
Result<PullItem> decode_pull_item(const JsonNode& node) {
  PullItem item;
  auto read_seq = [&item](const JsonNode& v) -> Status {
    item.seq = BRINDO_TRY(decode_i64(v));
    return {};
  };
  auto read_device = [&item](const JsonNode& v) -> Status {
    item.device = BRINDO_TRY(decode_string(v));
    return {};
  };
  auto read_blob = [&item](const JsonNode& v) -> Status {
    item.blob = BRINDO_TRY(decode_string(v));
    return {};
  };
  if (node.type == JsonNode::Type::Array) {  // the three values in declared order
    // The size is checked before the fixed indexes 0 to 2 are used; a longer array is refused too,
    // not cut.
    if (node.items.size() != 3)
      return fail(json_custom_error(node, "invalid length " + std::to_string(node.items.size()) +
                                              ", expected struct PullItem with 3 elements"));
    BRINDO_TRY(read_seq(node.items[0]));
    BRINDO_TRY(read_device(node.items[1]));
    BRINDO_TRY(read_blob(node.items[2]));
    return item;
  }
  BRINDO_TRY(decode_struct(
      node, "struct PullItem",
      {{"seq", true, read_seq}, {"device", true, read_device}, {"blob", true, read_blob}}));
  return item;
}

Result<std::vector<PullItem>> decode_pull_items(const JsonNode& node) {
  if (node.type != JsonNode::Type::Array) return fail(json_invalid_type(node, "a sequence"));
  std::vector<PullItem> items;
  items.reserve(node.items.size());
  // One unreadable item fails the whole list, so a caller never gets a page with a silent gap in
  // it.
  for (const JsonNode& item : node.items) items.push_back(BRINDO_TRY(decode_pull_item(item)));
  return items;
}

// The `error` text of an error reply, when the body is a JSON object that has one.
std::optional<std::string> error_member(std::string_view body) {
  // A body that is not JSON is no failure here: the empty result lets sync_http_error fall back to
  // the raw text.
  auto json = parse_json(body);
  if (!json || !json->is_object()) return std::nullopt;
  auto it = json->find("error");
  if (it == json->end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Gives null both for a node that is no object and for a missing key. The loop does not stop at
// the first match, so of a repeated key the last one counts. The pointer leads into `object` and
// is good only as long as that lives.
const JsonNode* member(const JsonNode& object, std::string_view key) {
  if (object.type != JsonNode::Type::Object) return nullptr;
  const JsonNode* found = nullptr;
  for (std::size_t i = 0; i < object.items.size(); ++i)
    if (object.keys[i].first == key) found = &object.items[i];
  return found;
}

Result<std::int64_t> read_push_seq(const HttpResponse& reply) {
  const Json body = BRINDO_TRY(read_reply_json(reply));
  // The key is tested first because indexing a const Json by a missing key is undefined.
  if (!body.is_object() || !body.contains("seq")) return fail(kBadReply, ErrorKind::kCorrupt);
  const Json& seq = body["seq"];
  // Unsigned comes first because the integer test below is true for unsigned numbers as well.
  // 9223372036854775808 is one more than int64 holds and would turn negative in the cast, so it is
  // refused as corrupt. A fraction such as 7.5 passes neither test and fails at the end.
  if (seq.is_number_unsigned()) {
    if (seq.get<std::uint64_t>() >
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return fail(kBadReply, ErrorKind::kCorrupt);
    return static_cast<std::int64_t>(seq.get<std::uint64_t>());
  }
  if (seq.is_number_integer()) return seq.get<std::int64_t>();
  return fail(kBadReply, ErrorKind::kCorrupt);
}

// What a successful push's reply says; a space push's may name no seq (0).
PushReceipt push_receipt(const HttpResponse& reply) {
  // A seq that cannot be read becomes 0 instead of an error, since the server has already accepted
  // the push by now. push_account reads the seq itself beforehand and fails there, so its receipts
  // do not get this 0.
  auto seq = read_push_seq(reply);
  return PushReceipt{seq ? *seq : 0, reply.header("X-Log-Id").value_or("")};
}

HttpRequest pull_request(const SyncClient& client, const std::string& path, const LogNames& known) {
  HttpRequest request = sync_request(client, "GET", path);
  // The "from" names are sent only along with the ids; without ids they are left out even when
  // set.
  if (!known.ids.empty()) {
    request.headers.emplace_back("X-Log-Id", known.ids);
    if (!known.froms.empty()) request.headers.emplace_back("X-Log-From", known.froms);
  }
  return request;
}

LogIdentity log_identity(const HttpResponse& reply) {
  LogIdentity log;
  log.id = reply.header("X-Log-Id").value_or("");
  if (auto since = reply.header("X-Log-Since")) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(since->data(), since->data() + since->size(), value);
    // The whole header must be one number that is not negative: "12" is taken, while "12x", "-3"
    // and an empty value leave `since` at its default.
    if (ec == std::errc() && end == since->data() + since->size() && value >= 0) log.since = value;
  }
  return log;
}

// A file and a change batch go to the same path in the same form; only the X-Kind header tells the
// server which it is.
HttpRequest octet_push(const SyncClient& client, std::string_view path,
                       std::span<const std::uint8_t> sealed, bool file) {
  HttpRequest request = sync_request(client, "POST", path);
  request.headers.emplace_back("Content-Type", "application/octet-stream");
  if (file) request.headers.emplace_back("X-Kind", "file");
  // The length is given explicitly because sealed bytes may contain zeros, at which a plain C
  // string would end. The copy also frees the request from the lifetime of `sealed`.
  request.body = std::string(reinterpret_cast<const char*>(sealed.data()), sealed.size());
  return request;
}

}  // namespace

std::string_view share_state_text(SpacePushOutcome outcome) {
  // There is no default case, so a compiler can warn when a new outcome is added without a text.
  // Stored ends no share and gives the empty text.
  switch (outcome) {
    case SpacePushOutcome::Stopped:
      return "stopped";
    case SpacePushOutcome::Left:
      return "left";
    case SpacePushOutcome::Stored:
      break;
  }
  return "";
}

// `stall` limits both the connecting and a transfer that stands still. A stop through `stop` comes
// back from send_sync_request as kStopped.
std::shared_ptr<HttpTransport> sync_agent(std::stop_token stop, std::chrono::seconds stall) {
  return make_curl_transport(HttpClientOptions{.deadline = std::chrono::milliseconds(0),
                                               .connect_timeout = stall,
                                               .stall_timeout = stall,
                                               .stop = std::move(stop)});
}

// The client is given the account id and token derived from `secret`, not the key itself. Without
// an `agent` it gets a transport of its own.
SyncClient sync_client(std::string url, const SyncKey& secret, std::string device,
                       std::shared_ptr<HttpTransport> agent) {
  if (!agent) agent = sync_agent();
  return SyncClient{std::move(url), account_id(secret), auth_token(secret), std::move(device),
                    std::move(agent)};
}

HttpRequest sync_request(const SyncClient& client, std::string_view method,
                         std::string_view path_and_query) {
  HttpRequest request;
  request.method = std::string(method);
  // Joined as plain text: the paths used here begin with "/", so client.url should not end in one
  // (see trim_trailing_slashes), and the caller must have put the query in its final form.
  request.url = client.url + std::string(path_and_query);
  request.headers = {{"X-Account", client.account},
                     {"X-Device", client.device},
                     {"Authorization", "Bearer " + client.auth}};
  return request;
}

std::optional<Error> insecure_server_error(std::string_view url) {
  CURLU* parsed = curl_url();
  if (parsed == nullptr) return std::nullopt;
  std::optional<Error> refusal;
  const std::string text(url);
  if (curl_url_set(parsed, CURLUPART_URL, text.c_str(), CURLU_DEFAULT_SCHEME) == CURLUE_OK) {
    // Both start as null so that they can be freed on every path, curl_free accepting null. The
    // chain below stops at the first failed read, so neither is used as text before curl has
    // filled it.
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && lower(scheme) == "http" &&
        !is_loopback_host(host))
      refusal = Error(
          "The sync server address must begin with https:// (plain http:// is only "
          "allowed for a server on this computer)");
    curl_free(scheme);
    curl_free(host);
  }
  curl_url_cleanup(parsed);
  return refusal;
}

Result<HttpResponse> send_sync_request(HttpTransport& agent, const HttpRequest& request) {
  // Tested on every send, before the bearer token in the headers can leave this computer.
  if (auto refusal = insecure_server_error(request.url)) return fail(std::move(*refusal));
  auto reply = agent.send(request);
  if (!reply) {
    // A transfer stopped from outside keeps saying so: the program is ending.
    const ErrorKind kind =
        reply.error().kind() == ErrorKind::kStopped ? ErrorKind::kStopped : ErrorKind::kNetwork;
    return fail("Cannot reach the sync server (" + reply.error().message() + ")", kind);
  }
  return reply;
}

// The order matters: 401 gets its fixed message whatever the body says, then the server's own
// `error` text is used, and last the status with the raw body, as in "Sync server error 500:
// oops". Only "no such account" becomes kNotFound, so callers can tell an unknown account from
// passing trouble.
Error sync_http_error(const HttpResponse& reply) {
  if (reply.status == 401)
    return Error("The sync server refused this sync code", ErrorKind::kRefusedInput);
  const std::string_view text = body_text(reply);
  if (auto error = error_member(text)) {
    if (*error == "no such account") return Error(std::string(kNoDevice), ErrorKind::kNotFound);
    return Error(*error, ErrorKind::kNetwork);
  }
  return Error("Sync server error " + std::to_string(reply.status) + ": " + std::string(text),
               ErrorKind::kNetwork);
}

// A reply that arrived but does not parse is kCorrupt, kept apart from the kNetwork of a failed
// exchange.
Result<Json> read_reply_json(const HttpResponse& reply) {
  auto body = parse_json(reply.body);
  if (!body) return fail("Failed to read JSON: " + body.error().message(), ErrorKind::kCorrupt);
  return std::move(*body);
}

// For callers that do not follow the log's identity: it sends no log names and drops those in the
// reply.
Result<std::vector<PullItem>> pull_account(SyncClient& client, std::int64_t after) {
  return std::move(BRINDO_TRY(pull_account_page(client, after, {})).items);
}

Result<AccountPage> pull_account_page(SyncClient& client, std::int64_t after,
                                      const LogNames& known) {
  const HttpResponse reply = BRINDO_TRY(send_sync_request(
      *client.agent, pull_request(client, "/v1/pull?after=" + std::to_string(after), known)));
  if (!is_success(reply)) return fail(sync_http_error(reply));
  auto body = read_json(reply.body);
  if (!body) return fail("Failed to read JSON: " + body.error().message(), ErrorKind::kCorrupt);
  // The account's reply is the bare list of items, whereas a space's reply wraps its list in an
  // object under "blobs".
  auto items = decode_pull_items(*body);
  if (!items) return fail("Failed to read JSON: " + items.error().message(), ErrorKind::kCorrupt);
  return AccountPage{std::move(*items), log_identity(reply)};
}

Result<SpacePull> pull_space(SyncClient& client, std::string_view space, std::int64_t after,
                             const LogNames& known) {
  const std::string path =
      "/v1/pull?space=" + std::string(space) + "&after=" + std::to_string(after);
  const HttpResponse reply =
      BRINDO_TRY(send_sync_request(*client.agent, pull_request(client, path, known)));
  // A 403 is a result and not an error: the space no longer admits this account, and the caller
  // gets Left with an empty reply.
  if (reply.status == 403) return SpacePull{SpacePullOutcome::Left, {}, {}};
  if (!is_success(reply)) return fail(sync_http_error(reply));
  auto body = read_json(reply.body);
  if (!body) return fail("Failed to read JSON: " + body.error().message(), ErrorKind::kCorrupt);
  const JsonNode* blobs = member(*body, "blobs");
  if (blobs == nullptr) return fail(kBadReply, ErrorKind::kCorrupt);
  auto items = decode_pull_items(*blobs);
  if (!items) return fail(kBadReply, ErrorKind::kCorrupt);
  const JsonNode* closed = member(*body, "closed");
  SpacePull pull;
  pull.reply.blobs = std::move(*items);
  // "closed" is optional, unlike "blobs": when it is missing or is not a boolean, as in "closed":
  // 1, the space counts as open.
  pull.reply.closed = closed != nullptr && closed->type == JsonNode::Type::Bool && closed->boolean;
  pull.log = log_identity(reply);
  return pull;
}

Result<std::int64_t> push_account(SyncClient& client, std::span<const std::uint8_t> sealed,
                                  PushReceipt* receipt) {
  const HttpResponse reply =
      BRINDO_TRY(send_sync_request(*client.agent, octet_push(client, "/v1/push", sealed, false)));
  if (!is_success(reply)) return fail(sync_http_error(reply));
  // The account push needs its seq, so a success reply without a readable one is an error here,
  // and `receipt` stays untouched.
  const std::int64_t seq = BRINDO_TRY(read_push_seq(reply));
  if (receipt != nullptr) *receipt = push_receipt(reply);
  return seq;
}

Result<AccountFilePush> push_account_file(SyncClient& client,
                                          std::span<const std::uint8_t> sealed) {
  const HttpResponse reply =
      BRINDO_TRY(send_sync_request(*client.agent, octet_push(client, "/v1/push", sealed, true)));
  if (reply.status == 507) {
    const std::string_view text = body_text(reply);
    // Only a 507 that says the attachment space is full becomes a result the caller can act on;
    // another 507 stays an error. The phrase is searched in the raw text, so it is found in a JSON
    // body as well as a plain one.
    if (text.find("attachment space full") != std::string_view::npos)
      return AccountFilePush{true, 0, {}};
    if (auto error = error_member(text)) return fail(std::move(*error));
    return fail("Sync server error 507: " + std::string(text), ErrorKind::kNetwork);
  }
  if (!is_success(reply)) return fail(sync_http_error(reply));
  return AccountFilePush{false, BRINDO_TRY(read_push_seq(reply)),
                         reply.header("X-Log-Id").value_or("")};
}

Result<SpacePushOutcome> push_space(SyncClient& client, std::string_view space,
                                    std::span<const std::uint8_t> sealed, PushReceipt* receipt) {
  const HttpResponse reply = BRINDO_TRY(send_sync_request(
      *client.agent, octet_push(client, "/v1/push?space=" + std::string(space), sealed, false)));
  // 410 and 403 end the share and are results, whose state texts share_state_text gives. `receipt`
  // is written only for Stored.
  if (reply.status == 410) return SpacePushOutcome::Stopped;
  if (reply.status == 403) return SpacePushOutcome::Left;
  if (!is_success(reply)) return fail(sync_http_error(reply));
  if (receipt != nullptr) *receipt = push_receipt(reply);
  return SpacePushOutcome::Stored;
}

Result<SpaceFilePushOutcome> push_space_file(SyncClient& client, std::string_view space,
                                             std::span<const std::uint8_t> sealed,
                                             PushReceipt* receipt) {
  const HttpResponse reply = BRINDO_TRY(send_sync_request(
      *client.agent, octet_push(client, "/v1/push?space=" + std::string(space), sealed, true)));
  // Here every 507 means full, without a look at the body as in push_account_file. The next line
  // folds 403 and 410 into one Gone, so a caller that must tell them apart has to learn it from
  // push_space.
  if (reply.status == 507) return SpaceFilePushOutcome::Full;
  if (reply.status == 403 || reply.status == 410) return SpaceFilePushOutcome::Gone;
  if (!is_success(reply)) return fail(sync_http_error(reply));
  if (receipt != nullptr) *receipt = push_receipt(reply);
  return SpaceFilePushOutcome::Sent;
}

Result<bool> wait_for_changes(SyncClient& client, std::int64_t after,
                              std::span<const SpaceWaitPosition> spaces) {
  std::string path = "/v1/wait?after=" + std::to_string(after);
  // Each space adds its own position: after 12 with space "abc" at "5" gives
  // "/v1/wait?after=12&s=abc.5".
  for (const SpaceWaitPosition& s : spaces) path += "&s=" + s.space + "." + s.after;
  const HttpResponse reply =
      BRINDO_TRY(send_sync_request(*client.agent, sync_request(client, "GET", path)));
  if (!is_success(reply)) return fail(sync_http_error(reply));
  const Json body = BRINDO_TRY(read_reply_json(reply));
  // Anything but a boolean true under "changed" counts as no change, so an odd reply does not set
  // off a pull.
  return body.is_object() && body.contains("changed") && body["changed"].is_boolean() &&
         body["changed"].get<bool>();
}

std::string_view trim_trailing_slashes(std::string_view url) {
  while (url.ends_with('/')) url.remove_suffix(1);
  // The result is a view into the caller's text: "host//" gives "host", and a text of slashes
  // alone gives an empty view.
  return url;
}

Result<bool> check_sync_code(std::string_view url, std::string_view code, std::string device,
                             std::shared_ptr<HttpTransport> agent) {
  // A code that does not parse fails here, before anything is sent.
  const SyncKey secret = BRINDO_TRY(parse_sync_code(code));
  SyncClient client = sync_client(std::string(trim_trailing_slashes(url)), secret,
                                  std::move(device), std::move(agent));
  // Asks for what follows the largest int64, and no seq can be higher, so the code is tried
  // without fetching the account's items. A 404 means the server does not know the account and
  // gives false; a 401 or another failure is an error, and the success body is not read.
  const HttpResponse reply = BRINDO_TRY(send_sync_request(
      *client.agent, sync_request(client, "GET", "/v1/pull?after=9223372036854775807")));
  if (reply.status == 404) return false;
  if (!is_success(reply)) return fail(sync_http_error(reply));
  return true;
}

}  // namespace brindo
