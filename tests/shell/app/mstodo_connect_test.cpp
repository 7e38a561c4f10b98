// The online To Do import through the shell's bridge: mstodo_connect signs in through the
// desktop's opener against the scripted Microsoft services, tells the page how far it got and
// holds the lists for mstodo_import; a failed sign-in keeps what was held.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "mstodo_online/fake_microsoft.h"
#include "mstodo_online/sign_in.h"
#include "net/http_transport.h"
#include "shell/support/shell_fixture.h"
#include "support/result_asserts.h"

namespace brindo::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

class MsTodoConnect : public ShellFixture {
 protected:
  MsTodoConnect() { script_two_lists(microsoft); }

  void start_signed_in() {
    start();
    shell->mstodo_addresses() = microsoft.endpoints();
    platform.set_opener(browser.opener());
  }

  FakeMicrosoft microsoft;
  TestBrowser browser;
};

TEST_F(MsTodoConnect, SignsInThroughTheOpenerTellsThePageAndHoldsTheListsForTheImport) {
  start_signed_in();
  // The browser comes back only once the test lets it: meanwhile the commands still answer.
  std::promise<void> go;
  std::shared_future<void> may_go = go.get_future().share();
  std::thread gate;
  platform.set_opener([&, may_go](const std::string& url) {
    gate = std::thread([&, may_go, url] {
      may_go.wait();
      browser.opener()(url);
    });
  });
  auto connect = std::async(std::launch::async, [this] { return call("mstodo_connect"); });
  EXPECT_TRUE(call("sidebar"));
  go.set_value();
  auto lists = connect.get();
  gate.join();
  browser.finish();
  ASSERT_OK(lists);
  EXPECT_EQ(json_compact(*lists),
            R"([{"name":"Groceries","open":1,"done":1,"rule":{"as":"context","name":"@shopping"}},)"
            R"({"name":"Waiting for","open":1,"done":0,"rule":{"as":"waiting"}}])");
  ASSERT_EQ(platform.opened().size(), 1u);
  EXPECT_THAT(platform.opened()[0],
              StartsWith(microsoft.endpoints().authority + "/authorize?client_id=" +
                         microsoft.endpoints().client_id + "&response_type=code"));
  EXPECT_THAT(
      platform.emitted("mstodo-progress"),
      ElementsAre(Json("Signed in. Reading your lists..."), Json("Reading list 1 of 2: Groceries"),
                  Json("Reading list 2 of 2: Waiting for")));

  auto report = ASSERT_VALUE(call("mstodo_import", Json{{"rules", Json::object()}}));
  EXPECT_EQ(report["lists"], 2);
  EXPECT_EQ(report["tasks_open"], 2);
  EXPECT_EQ(call("undo").value(), "Import from Microsoft To Do");
}

TEST_F(MsTodoConnect, AFailedSignInAnswersItsMessageAndKeepsTheListsReadBefore) {
  start_signed_in();
  ASSERT_TRUE(call("mstodo_connect"));
  browser.finish();

  TestBrowser second;
  platform.set_opener(second.opener());
  microsoft.script_token({400, R"({"error_description":"The code has expired."})"});
  auto refused = call("mstodo_connect");
  second.finish();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "Microsoft refused the sign-in: The code has expired.");

  auto report = ASSERT_VALUE(call("mstodo_import", Json{{"rules", Json::object()}}));
  EXPECT_EQ(report["lists"], 2);
}

// Quitting while one sign-in waits for the browser (five minutes at most) and another's read
// of the lists is held by Microsoft (for ever): both end at the stop, answered, and no thread is
// left over. A thread that cannot be made for the command is its answer.
TEST_F(MsTodoConnect, QuittingEndsASignInWaitingForTheBrowserAndAReadInFlight) {
  start_signed_in();
  microsoft.script("/me/todo/lists", {{.status = 200, .body = "", .headers = {}, .held = true}});
  auto reading = send("mstodo_connect");
  ASSERT_TRUE(microsoft.wait_for_request("/me/todo/lists"));
  // A browser that never comes back.
  auto asked = std::make_shared<std::promise<void>>();
  platform.set_opener([asked](const std::string&) { asked->set_value(); });
  auto waiting = send("mstodo_connect");
  ASSERT_EQ(asked->get_future().wait_for(std::chrono::minutes(1)), std::future_status::ready);

  ::testing::internal::CaptureStderr();
  // Far below the browser's five minutes and the held read: only the stop ends them in time.
  shell->shut_down(std::chrono::seconds(20));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(reading.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  auto read = reading.get();
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message(), kTransferStoppedMessage);
  auto waited = waiting.get();
  ASSERT_FALSE(waited);
  EXPECT_EQ(waited.error().message(), kSignInStoppedMessage);
  EXPECT_TRUE(clock.threads().running().empty());
  browser.finish();
}

TEST_F(MsTodoConnect, ACommandWithoutAThreadAnswersWhyAndTheNextOneRuns) {
  start_signed_in();
  clock.refuse_threads(true);
  auto refused = call("mstodo_connect");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "command mstodo_connect could not start: Resource temporarily unavailable");
  EXPECT_TRUE(platform.opened().empty());
  clock.refuse_threads(false);
  EXPECT_TRUE(call("mstodo_connect"));
  browser.finish();
}

}  // namespace
}  // namespace brindo::testing
