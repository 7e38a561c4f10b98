// The router: unknown names, argument errors before any store access, inline and worker
// commands, registrars.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "commands/command_router.h"
#include "commands/note_slow_command.h"
#include "commands/store_access/app_state.h"
#include "commands/worker_pool.h"
#include "core/base/json.h"
#include "support/file_text.h"
#include "support/fixed_clock.h"
#include "support/refusing_threads.h"
#include "support/result_asserts.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace brindo {
namespace {

// Drives a CommandRouter with small test commands and checks who runs a command, what it answers
// and whether it reached the store. A call enters either through run, which returns the result
// directly, or through invoke, which hands the result to a reply callback and may pass work to a
// spawner or the thread group. The fixture's commands share one AppState and a counter of store
// steps, and single tests add commands that wait, throw or fail. Text given to the parse helper
// must be valid JSON, because its result is used unchecked.
Json parse(std::string_view text) { return *parse_json(text); }

// Member order matters here: the time zone, directory and clock exist before the state opened from
// them, and the thread group is destroyed before that state. The services hold plain pointers to
// both, so neither may be replaced without updating them.
class RouterTest : public ::testing::Test {
 protected:
  // The clock stands at 1709647629000 ms, which is 2024-03-05 14:07:09 UTC. Fixing TZ to UTC makes
  // the slow log's time the same on every machine.
  RouterTest() : tz_("TZ", "UTC"), wall_(1709647629000) {
    state_ = std::move(*open_app_state(dir_ / "brindo.db", wall_));
    services_.app = state_.get();
    services_.threads = &threads_;
    register_note_slow_command(router_);
    // Reads every simple kind in a fixed order and echoes what it read; counts store steps.
    router_.add(
        {"test_kinds", CommandRun::Worker, 352, [this](const CommandContext& ctx) -> Result<Json> {
           // Each read returns at once on failure, so the order of these lines decides which
           // argument an error names. With several bad arguments only the first one read is
           // reported.
           const auto& a = ctx.args();
           Json out = Json::object();
           out["taskId"] = BRINDO_TRY(a.text("taskId"));
           out["ids"] = BRINDO_TRY(a.texts("ids"));
           out["on"] = BRINDO_TRY(a.flag("on"));
           const auto title = BRINDO_TRY(a.optional_text("title"));
           out["title"] = title ? Json(*title) : Json(nullptr);
           const auto done = BRINDO_TRY(a.optional_flag("done"));
           out["done"] = done ? Json(*done) : Json(nullptr);
           out["changes"] = BRINDO_TRY(a.changes("changes"));
           out["bytes"] = BRINDO_TRY(a.byte_list("bytes"));
           // Comes after the last read, so the counter moves only when every argument was
           // accepted. That is how the tests tell an argument error from a failure at the store.
           BRINDO_TRY(ctx.with_store([this](Store&) -> Status {
             ++store_steps_;
             return {};
           }));
           return out;
         }});
    // Reads no arguments and takes no store step, so it can answer whatever the payload is and
    // even after the store has been poisoned.
    router_.add({"test_none", CommandRun::Worker, 527,
                 [](const CommandContext&) -> Result<Json> { return Json(nullptr); }});
  }

  // Handlers capture the fixture, so group threads are stopped before its members go. A thread
  // that has not ended within 60 seconds fails the test.
  ~RouterTest() override { EXPECT_TRUE(threads_.stop(std::chrono::seconds(60)).empty()); }

  // Goes past the spawner: the handler's result is returned to the caller directly, even for a
  // command registered as Worker.
  Result<Json> run(std::string_view name, std::string_view args) {
    return router_.run(services_, name, CommandPayload(parse(args)));
  }
  std::string slow_log() const { return testing::read_file(dir_ / "slow.log"); }

  testing::ScopedEnv tz_;
  testing::TempDir dir_;
  testing::FixedClock wall_;
  std::unique_ptr<AppState> state_;
  ThreadGroup threads_;
  CommandServices services_;
  CommandRouter router_;
  // Atomic because the handler that raises it belongs to a Worker command and can run on a pool
  // thread while the test reads it.
  std::atomic<int> store_steps_{0};
};

TEST_F(RouterTest, UnknownNamesAreNotHandled) {
  // Near misses of real names as well as strangers: a capital letter, a trailing space, an empty
  // name and one longer than 20 bytes. Matching is exact, and the error repeats the name
  // unchanged.
  for (std::string_view name :
       {"Note_slow", "note_slow ", "", "undo2", "abcde", "a_name_longer_than_20_bytes"}) {
    auto result = run(name, "{}");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "Command " + std::string(name) + " not found");
    EXPECT_EQ(result.error().kind(), ErrorKind::kNotFound);
    bool replied = false;
    // For an unknown name invoke returns false and leaves the reply uncalled, so answering stays
    // with the caller. The spawner here runs work on the spot, so anything wrongly handed over
    // would show in replied.
    EXPECT_FALSE(router_.invoke(
        services_, {std::string(name), Json::object(), [&](Result<Json>) { replied = true; }},
        [](std::function<void()> work) { work(); }));
    EXPECT_FALSE(replied);
  }
}

TEST_F(RouterTest, ArgumentErrorsHaveTheirExactTextAndComeBeforeTheStore) {
  // The members only, without braces, so that they can be wrapped into an object below. The values
  // include 0 and 255, the two ends of a byte.
  const std::string full =
      R"("taskId":"t1","ids":["a","b"],"on":true,"changes":{"title":"x"},"bytes":[0,255])";
  struct Case {
    std::string args;
    std::string error;
  };
  // Rows follow the order in which test_kinds reads, each with good values up to the key under
  // test. For example, ids holding ["a",5] is reported for the element 5, and 256 is refused as
  // one past the largest byte. A payload that is an array counts as one without the key.
  const Case cases[] = {
      {"{}",
       "invalid args `taskId` for command `test_kinds`: command test_kinds missing "
       "required key taskId"},
      {R"({"task_id":"t1"})",
       "invalid args `taskId` for command `test_kinds`: command "
       "test_kinds missing required key taskId"},
      {R"({"taskId":5})",
       "invalid args `taskId` for command `test_kinds`: invalid type: "
       "integer `5`, expected a string"},
      {R"({"taskId":null})",
       "invalid args `taskId` for command `test_kinds`: invalid type: "
       "null, expected a string"},
      {R"({"taskId":"t","ids":["a",5]})",
       "invalid args `ids` for command `test_kinds`: "
       "invalid type: integer `5`, expected a string"},
      {R"({"taskId":"t","ids":"a"})",
       "invalid args `ids` for command `test_kinds`: invalid "
       "type: string \"a\", expected a sequence"},
      {R"({"taskId":"t","ids":[],"on":1.5})",
       "invalid args `on` for command `test_kinds`: "
       "invalid type: floating point `1.5`, expected a "
       "boolean"},
      {R"({"taskId":"t","ids":[],"on":true,"title":false})",
       "invalid args `title` for command `test_kinds`: invalid type: boolean `false`, expected "
       "a string"},
      {R"({"taskId":"t","ids":[],"on":true,"changes":[]})",
       "invalid args `changes` for command `test_kinds`: invalid type: sequence, expected a "
       "map"},
      {R"({"taskId":"t","ids":[],"on":true,"changes":{},"bytes":[1,256]})",
       "invalid args `bytes` for command `test_kinds`: invalid value: integer `256`, expected "
       "u8"},
      {"[1,2]",
       "invalid args `taskId` for command `test_kinds`: command test_kinds missing "
       "required key taskId"},
  };
  for (const Case& c : cases) {
    auto result = run("test_kinds", c.args);
    ASSERT_FALSE(result) << c.args;
    EXPECT_EQ(result.error().message(), c.error);
  }
  // None of the refused calls may have got as far as the store step.
  EXPECT_EQ(store_steps_.load(), 0);
  EXPECT_EQ(state_->shared().holder().get(), "");

  // The same command with good arguments takes exactly one store step, which shows that the zero
  // above came from the refusals and not from a counter that never moves.
  auto ok = ASSERT_VALUE(run("test_kinds", "{" + full + "}"));
  EXPECT_EQ(json_compact(ok),
            R"({"taskId":"t1","ids":["a","b"],"on":true,"title":null,"done":null,)"
            R"("changes":{"title":"x"},"bytes":[0,255]})");
  EXPECT_EQ(store_steps_.load(), 1);
}

TEST_F(RouterTest, OptionalArgumentsTakeNullAsAbsentAndRepeatedKeysCountOnce) {
  // taskId appears twice, first as the integer 1 and then as "last". The later value wins, so the
  // wrong type of the first is not reported. The unrelated key is ignored.
  auto result = ASSERT_VALUE(
      run("test_kinds", R"({"taskId":1,"ids":[],"on":false,"title":null,"done":true,"changes":{},)"
                        R"("bytes":[],"taskId":"last","unrelated":[1,2,3]})"));
  EXPECT_EQ(result["taskId"], "last");
  EXPECT_TRUE(result["title"].is_null());
  EXPECT_EQ(result["done"], true);
}

TEST_F(RouterTest, ABytesPayloadIsRefusedForACommandThatReadsArguments) {
  // A payload of raw bytes has no keys to look up, so the first argument read fails with a text of
  // its own, different from that for a missing key.
  auto result = router_.run(services_, "note_slow", CommandPayload(CommandBytes{1, 2, 3}));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(),
            "invalid args `what` for command `note_slow`: command note_slow expected a value for "
            "key what but the IPC call used a bytes payload");
  // A command without arguments never looks at them.
  EXPECT_TRUE(router_.run(services_, "test_none", CommandPayload(CommandBytes{1})));
}

TEST_F(RouterTest, NoteSlowWritesTheWindowLineOrRefusesWithoutWriting) {
  auto missing = run("note_slow", "{}");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(),
            "invalid args `what` for command `note_slow`: command note_slow missing required key "
            "what");
  auto number = run("note_slow", R"({"what":5})");
  ASSERT_FALSE(number);
  EXPECT_EQ(number.error().message(),
            "invalid args `what` for command `note_slow`: invalid type: integer `5`, expected a "
            "string");
  // Both refusals must come before the log is touched, so nothing has been written at this point.
  EXPECT_EQ(slow_log(), "");

  auto ok = run("note_slow", R"({"what":"the window did not run for 3000 ms"})");
  ASSERT_TRUE(ok);
  EXPECT_TRUE(ok->is_null());
  // The line is the fixed clock's time, the word window, the text as sent and a newline.
  EXPECT_EQ(slow_log(), "2024-03-05 14:07:09 window: the window did not run for 3000 ms\n");
}

TEST_F(RouterTest, InlineCommandsReplyAtOnceWorkerCommandsThroughTheSpawner) {
  std::optional<Result<Json>> inline_reply;
  bool spawned = false;
  // Only notes that it was called and drops the work, so an inline command sent this way by
  // mistake would both set spawned and go unanswered.
  const CommandSpawner refuse = [&](std::function<void()>) { spawned = true; };
  ASSERT_TRUE(router_.invoke(
      services_,
      {"note_slow", parse(R"({"what":"x"})"), [&](Result<Json> r) { inline_reply = std::move(r); }},
      refuse));
  // Checked without waiting: an inline command must have replied before invoke returned.
  ASSERT_TRUE(inline_reply.has_value());
  EXPECT_TRUE(*inline_reply);
  EXPECT_FALSE(spawned);

  WorkerPool pool(2);
  std::promise<Result<Json>> answer;
  ASSERT_TRUE(router_.invoke(services_,
                             {"test_kinds", parse(R"({"taskId":"t"})"),
                              [&](Result<Json> r) { answer.set_value(std::move(r)); }},
                             [&](std::function<void()> work) { pool.spawn(std::move(work)); }));
  // Waits for the pool thread's reply. The call has only taskId, so the handler fails at ids,
  // which shows that argument errors of a worker command also arrive through the reply while
  // invoke itself returns true.
  auto reply = answer.get_future().get();
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message(),
            "invalid args `ids` for command `test_kinds`: command test_kinds missing required "
            "key ids");
}

TEST_F(RouterTest, ABlockingCommandWaitsOnAThreadOfItsOwnLeavingTheWorkersFree) {
  std::promise<void> release;
  // A shared_future can be copied, so the handler keeps its own copy and the promise stays with
  // the test.
  std::shared_future<void> released = release.get_future().share();
  router_.add(
      {"test_wait", CommandRun::Blocking, 0, [released](const CommandContext&) -> Result<Json> {
         released.wait();
         return Json("done");
       }});
  // One worker is the point of the test: if the blocking command took it, the second command could
  // never run.
  WorkerPool pool(1);
  const CommandSpawner spawn = [&](std::function<void()> work) { pool.spawn(std::move(work)); };
  std::promise<Result<Json>> waited, quick;
  ASSERT_TRUE(router_.invoke(
      services_,
      {"test_wait", Json::object(), [&](Result<Json> r) { waited.set_value(std::move(r)); }},
      spawn));
  // The one worker still serves while the blocking command waits.
  ASSERT_TRUE(router_.invoke(
      services_,
      {"test_none", Json::object(), [&](Result<Json> r) { quick.set_value(std::move(r)); }},
      spawn));
  // Must come before the release. Were the waiting command holding the only worker, this get would
  // hang rather than report a wrong value.
  EXPECT_TRUE(quick.get_future().get());
  release.set_value();
  auto reply = waited.get_future().get();
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, "done");
}

// A blocking command runs on the program's thread group, whose stop it sees; one whose thread
// cannot be made is answered with the failure, and so is one without a group.
TEST_F(RouterTest, ABlockingCommandRunsInTheGroupAndAFailedStartIsItsAnswer) {
  // The predicate is always false, so only a stop request ends the wait, and the "stopped" answer
  // proves that the handler saw it. The mutex is local and guards nothing; the wait needs a lock
  // to work with.
  router_.add({"test_stop", CommandRun::Blocking, 0, [](const CommandContext& ctx) -> Result<Json> {
                 std::mutex mutex;
                 std::unique_lock lock(mutex);
                 std::condition_variable_any().wait(lock, ctx.stop_token(), [] { return false; });
                 return fail("stopped");
               }});
  // A blocking command must never reach the spawner. FAIL returns from the function it stands in,
  // which is allowed here because the lambda returns nothing.
  const CommandSpawner no_worker = [](std::function<void()>) { FAIL() << "not a worker command"; };
  std::promise<Result<Json>> stopped;
  ASSERT_TRUE(router_.invoke(
      services_,
      {"test_stop", Json::object(), [&](Result<Json> r) { stopped.set_value(std::move(r)); }},
      no_worker));
  // The thread is listed under its command's name as soon as invoke has returned.
  EXPECT_EQ(threads_.running(), std::vector<std::string_view>{"test_stop"});
  // Asks the handler to stop and waits for its thread, so the answer read next comes from a
  // command that was ended by the group.
  EXPECT_TRUE(threads_.stop(std::chrono::seconds(60)).empty());
  EXPECT_EQ(stopped.get_future().get().error().message(), "stopped");

  testing::RefusingThreads refusing;
  ThreadGroup refused(&refusing);
  // The first group cannot start a thread and the second case has no group at all. In both, invoke
  // still returns true, because the command is known, and the failure travels through the reply.
  const std::pair<ThreadGroup*, std::string> cases[] = {
      {&refused, "command test_stop could not start: Resource temporarily unavailable"},
      {nullptr, "state not managed for field `s` on command `test_stop`"},
  };
  for (const auto& [threads, message] : cases) {
    services_.threads = threads;
    std::optional<Result<Json>> answer;
    ASSERT_TRUE(router_.invoke(
        services_,
        {"test_stop", Json::object(), [&answer](Result<Json> r) { answer.emplace(std::move(r)); }},
        no_worker));
    // Answered before invoke returned.
    ASSERT_TRUE(answer.has_value());
    ASSERT_FALSE(*answer);
    EXPECT_EQ(answer->error().message(), message);
  }
  // The loop ends with a null pointer in the services, so the fixture's own group is put back.
  services_.threads = &threads_;
}

TEST_F(RouterTest, WorkerCommandsOverlapButReachTheStoreOneAtATime) {
  // inside counts handlers within a store step, and most keeps the highest count seen. One at a
  // time, it goes 0, 1, 0 and most stays 1; a second handler entering early would raise it to 2.
  std::atomic<int> inside{0}, most{0};
  router_.add({"test_hold", CommandRun::Worker, 2, [&](const CommandContext& ctx) -> Result<Json> {
                 return ctx.with_store([&](Store&) -> Result<Json> {
                   most = std::max(most.load(), ++inside);
                   // Holds the step long enough for the other three workers to arrive, so that a
                   // missing lock would show as an overlap. The four steps in turn take at least
                   // 200 ms.
                   std::this_thread::sleep_for(std::chrono::milliseconds(50));
                   --inside;
                   return Json(true);
                 });
               }});
  // Sized once and never grown, because each reply keeps a reference to its element. It is
  // declared outside the pool's block so that it outlives the workers that fill it.
  std::vector<std::promise<Result<Json>>> answers(4);
  {
    WorkerPool pool(4);
    for (auto& answer : answers) {
      ASSERT_TRUE(router_.invoke(services_,
                                 {"test_hold", Json::object(),
                                  [&answer](Result<Json> r) { answer.set_value(std::move(r)); }},
                                 [&](std::function<void()> work) { pool.spawn(std::move(work)); }));
    }
  }
  for (auto& answer : answers) EXPECT_TRUE(answer.get_future().get());
  EXPECT_EQ(most.load(), 1);
  // The holder's text remains after the last step has ended.
  EXPECT_EQ(state_->shared().holder().get(), "a command");
}

TEST_F(RouterTest, AHandlerExceptionAnswersAndPoisonsTheStore) {
  // Throws inside the store step. The exception must not leave the router: it becomes an error
  // with the command's name and the exception's text.
  router_.add({"test_throw", CommandRun::Worker, 1, [](const CommandContext& ctx) -> Result<Json> {
                 return ctx.with_store(
                     [](Store&) -> Result<Json> { throw std::runtime_error("bad state"); });
               }});
  auto first = run("test_throw", "{}");
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().message(), "command test_throw failed: bad state");
  // Poison concerns only the store, so a command that takes no store step still succeeds.
  auto later = run("test_none", "{}");
  EXPECT_TRUE(later);  // no store step
  // Its arguments are all good, so the failure can only come from the store step, which stays
  // refused after the earlier exception.
  auto store_command =
      run("test_kinds", R"({"taskId":"t","ids":[],"on":true,"changes":{},"bytes":[]})");
  ASSERT_FALSE(store_command);
  EXPECT_EQ(store_command.error().message(), "poisoned lock: another task failed inside");
}

// A failure a handler or a layer beneath it gave context reaches the caller as that context
// alone, outside a store step too; the whole chain goes to standard error.
TEST_F(RouterTest, AFailureAnswersItsOutermostMessageAndLogsTheChain) {
  router_.add({"test_wrapped", CommandRun::Worker, 0, [](const CommandContext&) -> Result<Json> {
                 // Builds a chain of three messages: the cause, then "copying /a", then
                 // "attaching" outermost. The caller gets the last one added, while the log joins
                 // all three from the outermost inwards.
                 Result<Json> copied = fail("No space left on device", ErrorKind::kIo);
                 return with_context(with_context(std::move(copied), "copying /a"), "attaching");
               }});
  ::testing::internal::CaptureStderr();
  auto answer = run("test_wrapped", "{}");
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(answer);
  // full() gives only the outer message, so the inner ones have been removed from the answer and
  // not just left out of message(). The error kind of the cause is kept.
  EXPECT_EQ(answer.error().full(), "attaching");
  EXPECT_EQ(answer.error().kind(), ErrorKind::kIo);
  EXPECT_EQ(log, "command test_wrapped failed: attaching: copying /a: No space left on device\n");
}

TEST_F(RouterTest, AMissingStateFailsTheCommandThatAsksForIt) {
  // Services without an app state. The argument is good, so the error is about the state the
  // command asked for.
  CommandServices empty;
  auto result = router_.run(empty, "note_slow", parse(R"({"what":"x"})"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "state not managed for field `s` on command `note_slow`");
}

TEST_F(RouterTest, ANameRegisteredTwiceKeepsItsFirstHandler) {
  // The second registration differs in both run kind and handler, and add reports the refusal by
  // returning false. Finding Worker afterwards shows that no part of the entry was overwritten.
  EXPECT_FALSE(router_.add({"test_none", CommandRun::Inline, 0,
                            [](const CommandContext&) -> Result<Json> { return Json(1); }}));
  EXPECT_EQ(router_.find("test_none")->run, CommandRun::Worker);
  // The name is listed once, so the refused registration left no second entry.
  EXPECT_EQ(router_.names(),
            (std::vector<std::string_view>{"note_slow", "test_kinds", "test_none"}));
}

}  // namespace
}  // namespace brindo
