/*
 * Trades a sign-in code for an access token with a single form POST. The fields are encoded into
 * one body, sent through the caller's transport, and the reply is sorted by transport result, then
 * status, then JSON content. Each failure on the way returns its own message.
 */
#include "mstodo_online/token_exchange.h"

#include <utility>
#include <vector>

#include "core/base/json.h"
#include "mstodo_online/url_text.h"

namespace brindo {
namespace {

// Joins the pairs in the order given, encoding names and values so that a "&" or "=" inside them
// cannot split a field: ("code", "a/b"), ("scope", "x") gives "code=a%2Fb&scope=x".
std::string form_body(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    body += percent_encode(name) + "=" + percent_encode(value);
  }
  return body;
}

}  // namespace

Result<std::string> exchange_code(HttpTransport& http, const TokenRequest& request) {
  HttpRequest post{
      .method = "POST",
      .url = request.token_endpoint,
      .headers = {{"Content-Type", "application/x-www-form-urlencoded"}},
      .body = form_body({{"client_id", request.client_id},
                         {"grant_type", "authorization_code"},
                         {"code", request.code},
                         {"redirect_uri", request.redirect_uri},
                         {"code_verifier", request.verifier},
                         {"scope", "Tasks.Read"}}),
      .follow_redirects = false,
  };
  // With redirects off, the code and verifier go to the token endpoint alone. A 3xx answer is
  // below 400, so it is read as JSON like a success.
  auto answer = http.send(post);
  if (!answer)
    return fail("Could not reach Microsoft: " + answer.error().message(), ErrorKind::kNetwork);
  if (answer->status >= 400) {
    auto body = parse_json(answer->body);
    // Stays when the error body is not JSON, not an object or has no text description, so a
    // refusal is still reported as one.
    std::string reason = "unknown error";
    if (body && body->is_object()) {
      if (auto it = body->find("error_description"); it != body->end() && it->is_string())
        reason = it->get<std::string>();
    }
    return fail("Microsoft refused the sign-in: " + reason, ErrorKind::kRefusedInput);
  }
  auto body = parse_json(answer->body);
  if (!body) return fail("Failed to read JSON: " + body.error().message(), ErrorKind::kCorrupt);
  if (body->is_object()) {
    if (auto it = body->find("access_token"); it != body->end() && it->is_string())
      return it->get<std::string>();
  }
  return fail("Microsoft sent no access token");
}

}  // namespace brindo
