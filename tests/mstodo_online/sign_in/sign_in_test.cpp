#include "mstodo_online/sign_in.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "mstodo_online/browser_answers.h"
#include "mstodo_online/fake_microsoft.h"
#include "support/loopback_client.h"
#include "support/process_memory.h"
#include "support/result_asserts.h"

namespace brindo::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Compared byte for byte with what the listener sent to the browser.
const std::string kSuccess = page_answer(kSignedInPage);
const std::string kFailure = page_answer(kNotSignedInPage);

class SignIn : public ::testing::Test {
 protected:
  SignInSetup setup() {
    SignInSetup s;
    s.endpoints = microsoft.endpoints();
    s.open_browser = browser.opener();
    s.times.wait_for_browser = 20s;
    // Kept short because some clients here send no complete line and are dropped only when this
    // runs out; the 20 seconds above bound the sign-in as a whole.
    s.times.per_connection = 300ms;
    return s;
  }
  Result<std::string> sign_in() { return sign_in(setup()); }
  // Joins the browser's thread after the sign-in, so callers can read its answers without a race.
  Result<std::string> sign_in(const SignInSetup& s) {
    auto token = mstodo_sign_in(s);
    browser.finish();
    return token;
  }

  FakeMicrosoft microsoft;
  // Declared after the service and so destroyed first: its destructor joins the thread while the
  // service can still answer.
  TestBrowser browser;
};

TEST_F(SignIn, ASignInGivesTheTokenAfterAStrayRequestAndShowsTheSuccessPage) {
  browser.before = {"GET /favicon.ico HTTP/1.1\r\nHost: localhost\r\n\r\n"};
  auto token = ASSERT_VALUE(sign_in());
  EXPECT_EQ(token, "token-1");

  ASSERT_EQ(browser.answers().size(), 2u);
  EXPECT_EQ(browser.answers()[0], kNotFoundAnswer);
  EXPECT_EQ(browser.answers()[0].size(), 64u);
  EXPECT_EQ(browser.answers()[1], kSuccess);

  // The page's address: every parameter in its place, the secrets of the right length.
  const std::regex url(
      R"(http://127\.0\.0\.1:\d+/consumers/oauth2/v2\.0/authorize\?client_id=11111111-2222-3333-4444-555555555555)"
      R"(&response_type=code&response_mode=query&redirect_uri=http%3A%2F%2Flocalhost%3A(\d+))"
      R"(&scope=Tasks\.Read&state=([A-Za-z0-9_-]{22})&code_challenge=([A-Za-z0-9_-]{43}))"
      R"(&code_challenge_method=S256&prompt=select_account)");
  // Captures the listener's port, which the token form below has to repeat in its redirect URI.
  // Unpadded base64url gives 22 characters for 16 bytes and 43 for 32.
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(browser.opened(), parts, url)) << browser.opened();

  // The token request: the form fields in order, the verifier that matches the challenge.
  ASSERT_EQ(microsoft.token_forms().size(), 1u);
  const std::regex form(
      R"(client_id=11111111-2222-3333-4444-555555555555&grant_type=authorization_code&code=code-1)"
      R"(&redirect_uri=http%3A%2F%2Flocalhost%3A)" +
      parts[1].str() + R"(&code_verifier=[A-Za-z0-9_-]{43}&scope=Tasks\.Read)");
  EXPECT_TRUE(std::regex_match(microsoft.token_forms()[0], form)) << microsoft.token_forms()[0];
}

TEST_F(SignIn, AnErrorAnswerShowsTheFailurePageAndItsDecodedText) {
  auto s = setup();
  // The state is known only once the address is there, so the request is put together inside the
  // hook.
  s.open_browser = [this](const std::string& url) {
    // Skips the 7 characters of "&state="; the state is the 22 characters after them.
    const auto at = url.find("&state=") + 7;
    browser.before = {
        "GET /?code=c&error=access_denied&error_description=The+user+said+no%2B&state=" +
        url.substr(at, 22) + " HTTP/1.1\r\n\r\n"};
    browser.follow_redirect = false;
    browser.opener()(url);
  };
  auto token = sign_in(s);
  ASSERT_FALSE(token);
  // In the description a plus becomes a space and "%2B" a plus. The error decides even though the
  // request also carries a code, so no token request follows.
  EXPECT_EQ(token.error().message(), "Microsoft sign-in did not complete: The user said no+");
  ASSERT_EQ(browser.answers().size(), 1u);
  EXPECT_EQ(browser.answers()[0], kFailure);
  EXPECT_TRUE(microsoft.token_forms().empty());
}

TEST_F(SignIn, AnswersWithoutThisSignInsStateAreIgnoredAndTheWaitGoesOn) {
  // A wrong state, a code without a state, and an error without one: none of them may end the
  // sign-in, or any local page could do so.
  browser.before = {
      "GET /?code=evil&state=AAAAAAAAAAAAAAAAAAAAAA HTTP/1.1\r\n\r\n",
      "GET /?code=evil HTTP/1.1\r\n\r\n",
      "GET /?error=forged HTTP/1.1\r\n\r\n",
  };
  ASSERT_OK(sign_in());
  ASSERT_EQ(browser.answers().size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(browser.answers()[i], kNotFoundAnswer) << i;
  EXPECT_EQ(browser.answers()[3], kSuccess);
  ASSERT_EQ(microsoft.token_forms().size(), 1u);
  // Only the code that came with the right state is traded.
  EXPECT_THAT(microsoft.token_forms()[0], HasSubstr("&code=code-1&"));
}

TEST_F(SignIn, ASlowOrGarbledClientGetsNotFoundWithinItsDeadline) {
  // Each of these ends differently: the first by the connection's deadline, the second as an
  // unreadable line, the third by filling the line limit, the last by sending nothing. The
  // redirect afterwards still has to succeed.
  browser.before = {
      "GET /?code=x&state=y",  // no line end: the client then waits for the answer
      "\xff\xfe garbage\r\n",
      std::string(kRequestLineLimit, 'a'),  // the whole buffer without a line end
      "",
  };
  ASSERT_OK(sign_in());
  ASSERT_EQ(browser.answers().size(), 5u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(browser.answers()[i], kNotFoundAnswer) << i;
}

TEST_F(SignIn, LongHeaderLinesLeaveTheListenersMemoryAsItWas) {
  // Built before the first reading, so that only what the listener keeps can show.
  const std::string flood =
      "GET /?code=x HTTP/1.1\r\nX-Long: " + std::string(10 << 20, 'a') + "\r\n\r\n";
  std::size_t before = 0;
  std::size_t after = 0;
  std::thread flooder;
  auto s = setup();
  s.open_browser = [&](const std::string& url) {
    const int port = std::stoi(url.substr(url.find("localhost%3A") + 12));
    const std::string state = url.substr(url.find("&state=") + 7, 22);
    // Port and state are copied because they are locals of the hook, which returns while the
    // thread runs. The rest is held by reference and outlives the thread, which is joined below.
    flooder = std::thread([&, port, state] {
      before = resident_bytes();
      loopback_exchanges(port, flood, 16, 4);
      after = resident_bytes();
      // Ends the sign-in once both readings are taken; the right state is needed for the listener
      // to accept the error.
      loopback_exchange(port, "GET /?error=done&state=" + state + " HTTP/1.1\r\n\r\n");
    });
  };
  auto token = mstodo_sign_in(s);
  // The join has to come before `before` and `after` are read, as the thread writes them.
  flooder.join();
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().message(), "Microsoft sign-in did not complete: done");
  // Each flood request is about 10 MiB, so as few as five kept whole would exceed the 48 MiB
  // allowed.
  EXPECT_LT(after, before + (48u << 20))
      << "before " << (before >> 20) << " MiB, after " << (after >> 20) << " MiB";
}

TEST_F(SignIn, NoUsableAnswerInTimeEndsTheSignIn) {
  auto s = setup();
  s.times.wait_for_browser = 400ms;
  // No browser comes at all, so only the overall deadline can end the wait.
  s.open_browser = [](const std::string&) {};
  auto token = sign_in(s);
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().message(), "Sign-in timed out. Try again.");

  // A client that keeps its connection silent cannot hold the sign-in past its deadline.
  s.times.per_connection = 60s;
  s.open_browser = [this](const std::string& url) {
    browser.before = {"GET /?code=x"};
    browser.follow_redirect = false;
    browser.opener()(url);
  };
  token = sign_in(s);
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().message(), "Sign-in timed out. Try again.");
}

TEST_F(SignIn, TokenEndpointFailuresHaveTheirMessages) {
  struct Case {
    ScriptedAnswer answer;
    std::string message;
  };
  // A refusal shows error_description, or "unknown error" when the body is not JSON. With status
  // 200, a missing token and one that is not a string are treated alike.
  for (const auto& c : std::vector<Case>{
           {{400, R"({"error":"invalid_grant","error_description":"Code expired"})"},
            "Microsoft refused the sign-in: Code expired"},
           {{500, "<html>down</html>"}, "Microsoft refused the sign-in: unknown error"},
           {{200, R"({"token_type":"Bearer"})"}, "Microsoft sent no access token"},
           {{200, R"({"access_token":7})"}, "Microsoft sent no access token"},
       }) {
    microsoft.script_token(c.answer);
    // Every case has a browser of its own; the fixture's is left for the sign-in after the loop.
    TestBrowser each;
    auto s = setup();
    s.open_browser = each.opener();
    auto token = mstodo_sign_in(s);
    each.finish();
    ASSERT_FALSE(token) << c.message;
    EXPECT_EQ(token.error().message(), c.message);
  }
  microsoft.script_token({200, "not json"});
  auto token = sign_in();
  ASSERT_FALSE(token);
  EXPECT_THAT(token.error().message(), StartsWith("Failed to read JSON: "));
}

TEST_F(SignIn, AnUnreachableTokenEndpointIsReported) {
  auto s = setup();
  // Nothing listens on this port, so the token request fails to connect instead of getting an
  // error status.
  s.endpoints.authority = "http://127.0.0.1:" + std::to_string(free_loopback_port()) + "/x";
  s.open_browser = [this](const std::string& url) {
    // No sign-in page there: the browser comes back at once, as Microsoft would send it.
    const auto at = url.find("&state=") + 7;
    const int port = std::stoi(url.substr(url.find("localhost%3A") + 12));
    browser.before = {"GET /?code=c&state=" + url.substr(at, 22) + " HTTP/1.1\r\n\r\n"};
    std::string page = "http://127.0.0.1:" + std::to_string(microsoft.port()) +
                       "/none?redirect_uri=http%3A%2F%2Flocalhost%3A" + std::to_string(port);
    browser.opener()(page);
  };
  auto token = sign_in(s);
  ASSERT_FALSE(token);
  EXPECT_THAT(token.error().message(), StartsWith("Could not reach Microsoft: "));
}

}  // namespace
}  // namespace brindo::testing
