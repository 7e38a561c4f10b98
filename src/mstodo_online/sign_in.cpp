/*
 * Runs one browser sign-in from start to end. It opens a local listener, builds the page address
 * from the listener's port and fresh one-time codes, and then polls for connections until one
 * carries this sign-in's state. The request line of each connection is cut down to its query and
 * read into code, error and state. The code that comes out is exchanged for the token together
 * with the redirect address and the verifier that belong to it.
 */
#include "mstodo_online/sign_in.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "core/base/text.h"
#include "mstodo_online/browser_answers.h"
#include "mstodo_online/token_exchange.h"
#include "mstodo_online/url_text.h"
#include "net/loopback_listener.h"

namespace brindo {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What one browser request says about the sign-in.
struct Callback {
  std::optional<std::string> code;
  std::optional<std::string> error;  // "error_description", else "error"
  std::optional<std::string> state;
};

// The query of the request line's target (its second word), after the first "?".
std::string_view request_query(std::string_view line) {
  const auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
  };
  // For "GET /?code=abc&state=xyz HTTP/1.1" the second word is "/?code=abc&state=xyz" and the
  // result "code=abc&state=xyz". Fewer than two words, or no "?", give an empty query.
  std::string_view words[2];
  std::size_t found = 0;
  std::size_t i = 0;
  while (found < 2 && i < line.size()) {
    while (i < line.size() && blank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !blank(line[i])) ++i;
    if (i > start) words[found++] = line.substr(start, i - start);
  }
  if (found < 2) return {};
  const std::size_t mark = words[1].find('?');
  return mark == std::string_view::npos ? std::string_view() : words[1].substr(mark + 1);
}

Callback read_callback(std::string_view line) {
  // A line that is not valid UTF-8 counts as having no query, so it ends up with the not-found
  // answer.
  const std::string_view query = is_valid_utf8(line) ? request_query(line) : std::string_view();
  Callback callback;
  callback.code = query_param(query, "code");
  callback.error = query_param(query, "error_description");
  if (!callback.error) callback.error = query_param(query, "error");
  callback.state = query_param(query, "state");
  return callback;
}

// Compares without stopping at the first difference.
bool same_secret(std::string_view a, std::string_view b) {
  // Leaving early here reveals only the length, which is the same for every state.
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // Differing bits pile up in diff, which stays 0 only when all bytes match.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// A deadline already passed gives 0, so the result can be used directly as a time limit.
milliseconds until(Clock::time_point end) {
  return std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(end - Clock::now()));
}

// Serves browser connections until one brings this sign-in's answer; gives its code.
Result<std::string> wait_for_code(net::LoopbackListener& listener, const SignInTimes& times,
                                  const std::string& state, const std::stop_token& stop) {
  const auto deadline = Clock::now() + times.wait_for_browser;
  while (true) {
    if (stop.stop_requested()) return fail(std::string(kSignInStoppedMessage), ErrorKind::kStopped);
    // Looked at before every connection, so that a stream of stray or slow connections cannot
    // keep the sign-in past its deadline.
    if (Clock::now() > deadline) return fail("Sign-in timed out. Try again.");
    // Waiting at most one poll brings the loop back to the stop and deadline checks even when
    // nobody connects.
    auto accepted = BRINDO_TRY(listener.accept(std::min(times.poll, until(deadline))));
    if (!accepted) continue;
    net::LoopbackConnection& connection = *accepted;
    // The time for reading is also cut to what is left of the whole wait, so a slow sender cannot
    // use its full allowance near the end.
    const auto budget = std::min(times.per_connection, until(deadline));
    const Callback callback =
        read_callback(connection.read_request_line(kRequestLineLimit, budget));
    const bool answers_us = callback.state && same_secret(*callback.state, state);
    // Browsers also send requests of their own, such as for an icon, which carry neither code nor
    // error. An error without the right state is ignored as well, so it cannot end the wait.
    if ((!callback.code && !callback.error) || !answers_us) {
      connection.write(kNotFoundAnswer, times.per_connection);
      continue;
    }
    // When a request brings both, the error wins over the code, in the page shown and in the
    // result.
    connection.write(page_answer(callback.error ? kNotSignedInPage : kSignedInPage),
                     times.per_connection);
    if (callback.error) return fail("Microsoft sign-in did not complete: " + *callback.error);
    return *callback.code;
  }
}

}  // namespace

// The state and challenge go in as they are because base64url has no characters that need escaping
// in a query; the redirect address does, with its ":" and "/".
std::string authorization_url(const MsTodoEndpoints& endpoints, const std::string& redirect_uri,
                              const PkceCodes& codes) {
  return endpoints.authority + "/authorize?client_id=" + endpoints.client_id +
         "&response_type=code&response_mode=query&redirect_uri=" + percent_encode(redirect_uri) +
         "&scope=" + percent_encode("Tasks.Read") + "&state=" + codes.state +
         "&code_challenge=" + codes.challenge + "&code_challenge_method=S256&prompt=select_account";
}

Result<std::string> mstodo_sign_in(const SignInSetup& setup) {
  // The listener comes first, since its port is part of the redirect address and it must be ready
  // before the browser returns.
  auto listener = BRINDO_TRY(net::LoopbackListener::open());
  const std::string redirect_uri = "http://localhost:" + std::to_string(listener.port());
  const PkceCodes codes = BRINDO_TRY(make_pkce_codes(*setup.random));
  if (setup.open_browser)
    setup.open_browser(authorization_url(setup.endpoints, redirect_uri, codes));
  const std::string code =
      BRINDO_TRY(wait_for_code(listener, setup.times, codes.state, setup.stop));
  auto http = make_curl_transport(
      HttpClientOptions{.deadline = setup.times.token_request, .stop = setup.stop});
  // The redirect address must equal the one in the authorization request, and the verifier must
  // hash to the challenge sent there, or the server refuses the code.
  auto token = exchange_code(*http, TokenRequest{
                                        .token_endpoint = setup.endpoints.authority + "/token",
                                        .client_id = setup.endpoints.client_id,
                                        .code = code,
                                        .redirect_uri = redirect_uri,
                                        .verifier = codes.verifier,
                                    });
  // A stop during the exchange shows up as a failed request, so it is given the sign-in's own text
  // here. A token that arrived before the stop took effect is still returned.
  if (!token && setup.stop.stop_requested())
    return fail(std::string(kSignInStoppedMessage), ErrorKind::kStopped);
  return token;
}

}  // namespace brindo
