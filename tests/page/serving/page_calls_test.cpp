/*
 * Sends page messages, as JSON text, through read_page_message and PageCallDispatcher and checks
 * the answer to each. The fixture's `call` adds a window label and an origin flag, dispatches the
 * message and hands back its answer as a Result. Allowed "plugin:" names end in RecordingShell,
 * which notes what it was asked to do; other names reach a lambda that logs them in commands_
 * before replying. Tests compare answers with these records, so a refusal can also be shown to
 * have reached neither.
 */
#include "page/page_calls.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "page/page_grant.h"

namespace brindo {
namespace {

class RecordingShell final : public PageShell {
 public:
  void emit_to_all(const std::string& event, const Json& payload) override {
    // Event and compact payload are joined by one space, so "captured" sent without a payload is
    // recorded as "captured null".
    emitted.push_back(event + " " + json_compact(payload));
  }
  Status hide_window(std::string_view label) override {
    // Fails before `hidden` is touched, so a refused label leaves no record.
    if (label != "main" && label != "capture") return fail("no window " + std::string(label));
    hidden.emplace_back(label);
    return {};
  }
  void choose_files(std::string_view, bool multiple, const std::string& title,
                    PageReply done) override {
    chooser = title + (multiple ? " (several)" : "");
    // Replies before returning, as `call` needs its answer by the time dispatch ends.
    done(Json::array({"/tmp/a.png"}));
  }

  std::vector<std::string> emitted, hidden;
  std::string chooser;
};

// Calls go through the dispatcher; application commands reach a sink that knows "sidebar".
class PageCallsTest : public ::testing::Test {
 protected:
  Result<Json> call(const std::string& message, std::string label = "main",
                    bool from_app_page = true) {
    auto read = read_page_message(message, std::move(label), from_app_page);
    // An unreadable message comes back the same way as a refused call, so tests check both through
    // one Result.
    if (!read) return std::unexpected(read.error());
    std::optional<Result<Json>> answer;
    // The callback writes to a local by reference, so the reply has to arrive before dispatch
    // returns.
    dispatcher_.dispatch(std::move(*read), [&](Result<Json> r) { answer = std::move(r); });
    EXPECT_TRUE(answer.has_value());
    // EXPECT_TRUE above records a missing answer but goes on; the fallback keeps the empty
    // optional from being read.
    return answer.value_or(fail("no answer"));
  }

  RecordingShell shell_;
  std::vector<std::string> commands_;
  // Declared after shell_ and commands_, which its arguments use: both are built before it and
  // destroyed after it.
  PageCallDispatcher dispatcher_{shell_, [this](CommandCall c) {
                                   commands_.push_back(c.name);
                                   if (c.name == "sidebar") return c.reply(Json{{"counts", 1}});
                                   if (c.name == "star") {
                                     // What was stored is noted before the reply, because a marked
                                     // answer reports it. The mark is tested first since a call
                                     // may come without one.
                                     if (c.mark) c.mark->written.wrote = true;
                                     if (c.mark)
                                       c.mark->written.undoable = UndoTarget{"t1", "Star"};
                                     return c.reply(Json());
                                   }
                                   c.reply(fail("Command " + c.name + " not found"));
                                 }};
};

TEST_F(PageCallsTest, TheShellCallsThePageMakesAreAnsweredFromBothWindows) {
  for (const char* window : {"main", "capture"}) {
    auto version = call(R"({"cmd":"plugin:app|version","args":{}})", window);
    ASSERT_TRUE(version);
    EXPECT_EQ(*version, "0.2.112");
  }
  // value_or turns an error into the string "failed", which never equals a null Json, so one
  // comparison checks both success and the null answer.
  EXPECT_EQ(call(R"({"cmd":"plugin:event|emit","args":{"event":"captured"}})", "capture")
                .value_or("failed"),
            Json());
  EXPECT_EQ(call(R"({"cmd":"plugin:window|hide","args":{"label":"capture"}})", "capture")
                .value_or("failed"),
            Json());
  auto files = call(
      R"({"cmd":"plugin:dialog|open","args":{"options":{"multiple":true,"title":"Attach files or pictures"}}})");
  ASSERT_TRUE(files);
  EXPECT_EQ(*files, Json::array({"/tmp/a.png"}));
  EXPECT_EQ(shell_.emitted, std::vector<std::string>{"captured null"});
  EXPECT_EQ(shell_.hidden, std::vector<std::string>{"capture"});
  EXPECT_EQ(shell_.chooser, "Attach files or pictures (several)");
}

TEST_F(PageCallsTest, EveryOtherShellCallIsRefusedWithTheAclText) {
  // Besides whole names that are not allowed, the list holds near misses of allowed ones: "App"
  // differs from "app" only in case, "core:window|hide" has an extra prefix, and "plugin:" has
  // nothing after it.
  const char* refused[] = {"plugin:window|show",
                           "plugin:window|close",
                           "plugin:window|set_title",
                           "plugin:notification|notify",
                           "plugin:updater|check",
                           "plugin:autostart|enable",
                           "plugin:global-shortcut|register",
                           "plugin:window|set_focus",
                           "plugin:dialog|message",
                           "plugin:App|version",
                           "plugin:core:window|hide",
                           "plugin:"};
  for (const char* name : refused) {
    auto answer = call(std::string(R"({"cmd":")") + name + R"(","args":{}})");
    ASSERT_FALSE(answer) << name;
    EXPECT_EQ(answer.error().message(), std::string("Command ") + name + " not allowed by ACL");
    EXPECT_EQ(answer.error().kind(), ErrorKind::kRefusedInput);
  }
  EXPECT_TRUE(shell_.emitted.empty());
  // A refused "plugin:" name must not fall through to the application commands either.
  EXPECT_TRUE(commands_.empty());
}

TEST_F(PageCallsTest, OnlyTheTwoPageWindowsGetShellCalls) {
  auto answer = call(R"({"cmd":"plugin:app|version"})", "other");
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().message(), "Command plugin:app|version not allowed by ACL");
  EXPECT_TRUE(call(R"({"cmd":"sidebar"})", "other"));  // application commands pass through
}

TEST_F(PageCallsTest, ApplicationCommandsGoToTheRouterUnchecked) {
  auto sidebar = call(R"({"cmd":"sidebar","args":null})", "capture");
  ASSERT_TRUE(sidebar);
  EXPECT_EQ((*sidebar)["counts"], 1);
  auto unknown = call(R"({"cmd":"no_such"})");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message(), "Command no_such not found");
}

// A call posted with "mark": true learns from its own answer what it stored; others are
// answered as ever.
TEST_F(PageCallsTest, AMarkedCallIsAnsweredWithWhatItStored) {
  // The sink's own reply, null for "star", moves under "$brindoMarked", and "stored" carries what
  // the sink wrote into the mark: undo id "t1" and label "Star".
  auto star = call(R"({"cmd":"star","args":{},"mark":true})");
  ASSERT_TRUE(star);
  EXPECT_EQ(json_compact(*star),
            R"({"$brindoMarked":null,"stored":{"stored":true,"undo_id":"t1","undo":"Star",)"
            R"("undid":null}})");
  // "sidebar" leaves its mark untouched, so the answer is still wrapped but says false and nulls.
  auto read = call(R"({"cmd":"sidebar","mark":true})");
  ASSERT_TRUE(read);
  EXPECT_EQ(json_compact(*read),
            R"({"$brindoMarked":{"counts":1},"stored":{"stored":false,"undo_id":null,)"
            R"("undo":null,"undid":null}})");
  // An explicit false acts like no mark: the bare null comes back, unwrapped.
  EXPECT_EQ(json_compact(call(R"({"cmd":"star","mark":false})").value_or("failed")), "null");
  auto unknown = call(R"({"cmd":"no_such","mark":true})");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message(), "Command no_such not found");
}

TEST_F(PageCallsTest, APageFromAnotherOriginGetsNothing) {
  for (const char* name : {"sidebar", "plugin:app|version"}) {
    // "main" may make both calls, so the origin flag alone causes the refusal, and here it covers
    // application commands too.
    auto answer = call(std::string(R"({"cmd":")") + name + R"("})", "main", false);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message(), std::string("Command ") + name + " not allowed by ACL");
  }
  EXPECT_TRUE(commands_.empty());
}

TEST_F(PageCallsTest, MalformedMessagesAndShellArgumentsFailCleanly) {
  // The first message has no "cmd"; the second is valid JSON but a string, not an object.
  EXPECT_FALSE(call(R"({"args":{}})"));
  EXPECT_FALSE(call(R"("sidebar")"));
  // This call is allowed and reaches the shell, whose own error text becomes the answer.
  auto hide = call(R"({"cmd":"plugin:window|hide","args":{"label":"nope"}})");
  ASSERT_FALSE(hide);
  EXPECT_EQ(hide.error().message(), "no window nope");
  EXPECT_FALSE(call(R"({"cmd":"plugin:event|emit","args":{"payload":1}})"));
}

}  // namespace
}  // namespace brindo
