#pragma once
// The browser sign-in of the online To Do import: OAuth 2.0 authorization code grant for a
// public client with PKCE (S256). It opens the sign-in page in the user's browser, waits on a
// loopback listener for the browser to come back with the code, answers the browser with a
// small page and exchanges the code for an access token with the scope "Tasks.Read".
//
// Nothing is kept: no refresh token, no cache. The token goes to the caller and is never
// logged or written anywhere; the verifier, state and code live only for the call.
//
// Runs on the calling thread (a thread for blocking work) and takes no lock; two sign-ins at
// once each have their own listener, port and state.

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "mstodo_online/mstodo_endpoints.h"
#include "mstodo_online/pkce.h"
#include "net/random_source.h"

namespace brindo {

struct SignInTimes {
  std::chrono::milliseconds wait_for_browser{300'000};  // from the start of the polling
  std::chrono::milliseconds poll{200};                  // between looks for a connection
  std::chrono::milliseconds per_connection{5'000};      // reading one request line, in all
  std::chrono::milliseconds token_request{30'000};
};

struct SignInSetup {
  MsTodoEndpoints endpoints;
  // Opens the sign-in page; whether a browser really opened is not observed (with none, the
  // wait ends with the time-out). The program passes the desktop's opener.
  std::function<void(const std::string& url)> open_browser;
  RandomSource* random = &system_random();
  SignInTimes times;
  // Once its stop is asked for (the program quits), the wait for the browser ends within one
  // poll and the token request at once, failing with kSignInStoppedMessage.
  std::stop_token stop = {};
};

inline constexpr std::string_view kSignInStoppedMessage = "the sign-in was stopped";

// The listener's read buffer, which also caps the request line.
inline constexpr std::size_t kRequestLineLimit = 8192;

// The sign-in page's address for one sign-in.
std::string authorization_url(const MsTodoEndpoints& endpoints, const std::string& redirect_uri,
                              const PkceCodes& codes);

// Signs in and gives the access token. Errors (the texts the dialog shows):
//   the system's error text         the listener cannot be opened, a connection not accepted
//   "random: ..."                   the random source failed
//   "Sign-in timed out. Try again." no usable answer within the wait
//   "Microsoft sign-in did not complete: <error_description, else error>"
//   "Microsoft refused the sign-in: <error_description, else "unknown error">"
//   "Failed to read JSON: ...", "Microsoft sent no access token",
//   "Could not reach Microsoft: <the HTTP client's text>"
//   kSignInStoppedMessage (kind kStopped)  the stop was asked for
// Answers whose "state" is missing or not this sign-in's are ignored: they get the not-found
// answer and the wait goes on, so another page on this machine cannot end or steer the sign-in.
[[nodiscard]] Result<std::string> mstodo_sign_in(const SignInSetup& setup);

}  // namespace brindo
