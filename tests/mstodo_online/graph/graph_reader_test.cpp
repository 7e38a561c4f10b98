#include "mstodo_online/graph_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

#include "imports/import_writer.h"
#include "mstodo_online/fake_microsoft.h"
#include "support/result_asserts.h"
#include "support/temp_store.h"

namespace brindo::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::StartsWith;

// A valid page without entries, for tests that look at the lists and not at their tasks.
const ScriptedAnswer kNoValues{200, R"({"value":[]})"};

class GraphReader : public ::testing::Test {
 protected:
  // The hooks capture the fixture, so a setup must not be used after the test that made it.
  GraphSetup setup() {
    GraphSetup s;
    s.base = microsoft.endpoints().graph_base;
    // Returns at once, so a wait of a minute costs the test nothing; the seconds are kept in the
    // order they were asked for.
    s.wait = [this](std::chrono::seconds d) {
      std::lock_guard lock(mutex);
      waits.push_back(d.count());
    };
    s.progress = [this](const std::string& text) {
      std::lock_guard lock(mutex);
      progress.push_back(text);
    };
    return s;
  }
  // Reads all pages of one target with a fixed token and no sign-in. `target` starts with a slash
  // and leaves out "/v1.0", which the base already ends with.
  Result<std::vector<Json>> get_all(const std::string& target) {
    auto http = make_curl_transport();
    return graph_get_all(setup(), *http, "token-1", microsoft.endpoints().graph_base + target);
  }

  FakeMicrosoft microsoft;
  // Taken by the hooks for `waits` and `progress`; the tests read both without it, after the call
  // under test has returned.
  std::mutex mutex;
  std::vector<long> waits;
  std::vector<std::string> progress;
};

TEST_F(GraphReader, AWholeOnlineImportSignsInPagesRetriesFallsBackAndWrites) {
  const std::string next = microsoft.origin() + "/v1.0/me/todo/lists?$skiptoken=2";
  microsoft.script(
      "/me/todo/lists",
      {{200, R"({"value":[{"id":"L1","displayName":"Groceries"}],"@odata.nextLink":")" + next +
                 R"("})"}});
  // The 429 is used up by the first request for this page; the repeated request then gets the 200.
  microsoft.script("/me/todo/lists?$skiptoken=2",
                   {{429, "{}", {{"Retry-After", "3"}}},
                    {200, R"({"value":[{"id":"L 2/x","displayName":"Work"}]})"}});
  microsoft.script(
      "/me/todo/lists/L1/tasks?$expand=checklistItems",
      {{200, R"({"value":[{"id":"T1","title":"Milk","status":"notStarted",)"
             R"("checklistItems":[{"id":"C1","displayName":"Oat","isChecked":false}]}]})"}});
  // The second list's expanded request is refused: plain tasks, then checklist items per task.
  microsoft.script("/me/todo/lists/L%202%2Fx/tasks?$expand=checklistItems", {{400, "{}"}});
  microsoft.script("/me/todo/lists/L%202%2Fx/tasks",
                   {{200, R"({"value":[{"id":"T2","title":"Report","status":"completed"}]})"}});
  microsoft.script("/me/todo/lists/L%202%2Fx/tasks/T2/checklistItems",
                   {{200, R"({"value":[{"id":"C2","displayName":"Draft","isChecked":true}]})"}});

  TestBrowser browser;
  SignInSetup sign_in;
  sign_in.endpoints = microsoft.endpoints();
  sign_in.open_browser = browser.opener();
  auto lists = fetch_mstodo_lists(sign_in, setup());
  browser.finish();
  ASSERT_OK(lists);
  EXPECT_THAT(progress, ElementsAre("Signed in. Reading your lists...",
                                    "Reading list 1 of 2: Groceries", "Reading list 2 of 2: Work"));
  // The one wait is the 3 seconds of the throttled second page; the 400 on the expanded request
  // goes to the fallback without any.
  EXPECT_THAT(waits, ElementsAre(3));
  for (const auto& authorization : microsoft.authorizations())
    EXPECT_EQ(authorization, "Bearer token-1");

  ASSERT_EQ(lists->size(), 2u);
  EXPECT_EQ((*lists)[0].name, "Groceries");
  EXPECT_EQ(
      json_compact(Json((*lists)[0].tasks)),
      R"([{"id":"T1","title":"Milk","status":"notStarted","checklistItems":[{"id":"C1","displayName":"Oat","isChecked":false}]}])");
  EXPECT_EQ((*lists)[1].name, "Work");
  // The separately read items are put under "checklistItems" in their task, so both ways of
  // reading give the same shape.
  EXPECT_EQ(
      json_compact(Json((*lists)[1].tasks)),
      R"([{"id":"T2","title":"Report","status":"completed","checklistItems":[{"id":"C2","displayName":"Draft","isChecked":true}]}])");

  // The lists go through the same writer as the export folder's.
  TempStore store;
  // Milk is the one open task and Report the one done; the checklist items Oat and Draft add to
  // neither count. The lists are moved from here and must not be read afterwards.
  auto report = ASSERT_VALUE(
      import_lists(*store, std::move(*lists), {}, "mstodo", "Import from Microsoft To Do"));
  EXPECT_EQ(report.lists, 2u);
  EXPECT_EQ(report.tasks_open, 1u);
  EXPECT_EQ(report.tasks_done, 1u);
}

TEST_F(GraphReader, FailedAnswersHaveTheirMessages) {
  struct Case {
    ScriptedAnswer answer;
    std::string message;
  };
  // The text after the colon is the answer's error.message when that is a string. A body that is
  // not JSON, or a message that is the number 7, leaves it empty, and the status is still
  // reported.
  for (const auto& c : std::vector<Case>{
           {{401,
             R"({"error":{"code":"InvalidAuthenticationToken","message":"Access token has expired or is not yet valid."}})"},
            "Microsoft answered 401: Access token has expired or is not yet valid."},
           {{404, R"({"error":{"message":"x"}})"}, "Microsoft answered 404: x"},
           {{403, "forbidden"}, "Microsoft answered 403: "},
           {{400, R"({"error":{"message":7}})"}, "Microsoft answered 400: "},
       }) {
    // Replaces the queue of the case before, so each case sees its own answer.
    microsoft.script("/me/todo/lists", {c.answer});
    auto got = get_all("/me/todo/lists");
    ASSERT_FALSE(got) << c.message;
    EXPECT_EQ(got.error().message(), c.message);
  }
  // With status 200 the body itself is at fault, so the message is the parser's and names no
  // status.
  microsoft.script("/me/todo/lists", {{200, "<html>"}});
  auto got = get_all("/me/todo/lists");
  ASSERT_FALSE(got);
  EXPECT_THAT(got.error().message(), StartsWith("Failed to read JSON: "));

  // The host and the "/v1.0" prefix are those of the setup's base; the different port alone is
  // enough for the refusal.
  auto gone = graph_get_all(setup(), *make_curl_transport(), "t",
                            "http://127.0.0.1:" + std::to_string(free_loopback_port()) + "/v1.0/x");
  ASSERT_FALSE(gone);
  // The address is not Graph's: refused before anything is sent.
  EXPECT_EQ(gone.error().message(),
            "Microsoft sent a next-page link to another address; nothing was imported.");
}

TEST_F(GraphReader, ThrottledPagesWaitAsToldAtMostAMinute) {
  struct Case {
    std::optional<std::string> retry_after;
    long wait;
  };
  // A number of seconds is obeyed up to 60, so "120" gives 60, and a leading plus is accepted.
  // Negative, dated, empty, overflowing or absent values fall back to 5, the first step of the
  // growing wait.
  for (const auto& c : std::vector<Case>{{"120", 60},
                                         {"3", 3},
                                         {"+7", 7},
                                         {"-1", 5},
                                         {"Wed, 21 Oct 2015 07:28:00 GMT", 5},
                                         {"", 5},
                                         {"99999999999999999999", 5},
                                         {std::nullopt, 5}}) {
    ScriptedAnswer throttled{429, "{}"};
    if (c.retry_after) throttled.headers = {{"Retry-After", *c.retry_after}};
    microsoft.script("/me/todo/lists", {throttled, {200, R"({"value":[1]})"}});
    // The record runs on through the fixture's life, so it is emptied before each case.
    waits.clear();
    auto got = ASSERT_VALUE(get_all("/me/todo/lists"));
    EXPECT_EQ(got.size(), 1u);
    EXPECT_THAT(waits, ElementsAre(c.wait)) << c.retry_after.value_or("none");
  }
}

TEST_F(GraphReader, SixServerErrorsInARowGiveUpAfterTheSixthWait) {
  // A single scripted answer repeats, so the server stays busy for as long as the reader asks.
  microsoft.script("/me/todo/lists", {{503, "busy"}});
  auto got = get_all("/me/todo/lists");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "Microsoft kept asking to wait; try again later");
  // Without a Retry-After the wait grows by 5 seconds per failure. The sixth failure is also
  // waited for, yet no seventh request follows: six waits, six requests.
  EXPECT_THAT(waits, ElementsAre(5, 10, 15, 20, 25, 30));
  EXPECT_EQ(microsoft.graph_requests().size(), 6u);
}

TEST_F(GraphReader, ANextPageElsewhereStopsTheReadWithoutSendingTheToken) {
  FakeMicrosoft elsewhere;
  elsewhere.script("/me/todo/lists", {{200, R"({"value":[{"id":"X"}]})"}});
  // The first page is good and holds L1, but the foreign link fails the whole read, so a partial
  // result cannot pass for a complete one.
  microsoft.script("/me/todo/lists", {{200, R"({"value":[{"id":"L1"}],"@odata.nextLink":")" +
                                                elsewhere.origin() + R"(/v1.0/me/todo/lists"})"}});
  auto got = get_all("/me/todo/lists");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(),
            "Microsoft sent a next-page link to another address; nothing was imported.");
  EXPECT_TRUE(elsewhere.graph_requests().empty());
}

TEST_F(GraphReader, PagesWithoutValuesOrWithAnOddNextLink) {
  // A page without "value" adds nothing, but its link is still followed. On the second page the
  // link is a number, which counts as no link and ends the read.
  microsoft.script("/me/todo/lists", {{200, R"({"@odata.nextLink":")" + microsoft.origin() +
                                                R"(/v1.0/me/todo/lists?p=2"})"}});
  microsoft.script("/me/todo/lists?p=2", {{200, R"({"value":[1,2],"@odata.nextLink":7})"}});
  auto got = ASSERT_VALUE(get_all("/me/todo/lists"));
  EXPECT_EQ(json_compact(Json(got)), "[1,2]");
}

TEST_F(GraphReader, ListNamesAndIdsAsGraphGaveThem) {
  microsoft.script(
      "/me/todo/lists",
      {{200,
        R"({"value":[{"displayName":7},{"id":"E","displayName":""},{"id":"N","displayName":"Named"}]})"}});
  // The first list has no id, which leaves an empty path segment between the two slashes.
  microsoft.script("/me/todo/lists//tasks?$expand=checklistItems", {kNoValues});
  microsoft.script("/me/todo/lists/E/tasks?$expand=checklistItems", {kNoValues});
  microsoft.script("/me/todo/lists/N/tasks?$expand=checklistItems", {kNoValues});
  auto lists = ASSERT_VALUE(read_mstodo_online(setup(), "token-1"));
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_EQ(lists[0].name, "Untitled");
  EXPECT_EQ(lists[1].name, "");
  // A name that is not a string becomes "Untitled", while an empty one stays empty and gets no
  // progress line. It still counts, so the numbering goes from 1 to 3.
  EXPECT_THAT(progress, ElementsAre("Reading list 1 of 3: Untitled", "Reading list 3 of 3: Named"));
}

TEST_F(GraphReader, AFailedFallbackFailsTheWholeRead) {
  microsoft.script("/me/todo/lists", {{200, R"({"value":[{"id":"L","displayName":"A"}]})"}});
  // The 429 repeats until the reader gives up on the expanded request, which leads to the fallback
  // just as a refusal with 400 does. Zero is a valid wait.
  microsoft.script("/me/todo/lists/L/tasks?$expand=checklistItems",
                   {{429, "{}", {{"Retry-After", "0"}}}});
  microsoft.script("/me/todo/lists/L/tasks", {{200, R"({"value":[{"id":"T"}]})"}});
  // No checklist answer for T: Graph's 404.
  auto lists = read_mstodo_online(setup(), "token-1");
  ASSERT_FALSE(lists);
  EXPECT_EQ(lists.error().message(), "Microsoft answered 404: no such thing");
  // The checklist request is the last one made: its failure ends the read instead of giving T
  // without its items.
  EXPECT_EQ(microsoft.graph_requests().back(), "/v1.0/me/todo/lists/L/tasks/T/checklistItems");
}

}  // namespace
}  // namespace brindo::testing
