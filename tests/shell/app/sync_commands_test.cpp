// The sync and sharing commands through the shell's bridge, for the states the two-device
// scenarios of brindo-cmd do not reach: half-stored settings, a failed run, a server that
// cannot be reached, and the refusals made before any sync run.

#include <gtest/gtest.h>

#include "shell/support/shell_fixture.h"
#include "support/result_asserts.h"

namespace brindo::testing {
namespace {

using namespace std::chrono_literals;

// The form in which a code is stored and shown: capitals in dashed groups of four. The links below
// carry it in small letters without dashes.
constexpr const char* kZeroCode =
    "AAAA-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA";

// A sync whose every run fails the way an unreachable server does.
class FailingSync final : public SyncBackend {
 public:
  // Wrapping puts the failed step before its cause, which gives "fetching changes: Cannot reach
  // the sync server (refused)" as the full text.
  Result<SyncReport> run(AppState&, const std::filesystem::path&) override {
    return fail(Error::wrap("fetching changes", Error("Cannot reach the sync server (refused)")));
  }
  Result<bool> wait(AppState&) override { return fail("Cannot reach the sync server (refused)"); }
  // Neither call above blocks, so there is nothing to interrupt.
  void stop() override {}
};

class SyncCommands : public ShellFixture {
 protected:
  // Writes straight to the store and so skips the checks of the commands, which is how a test gets
  // half-stored or invalid settings.
  void put_meta(std::string_view key, std::string_view value) {
    with_store([&](Store& store) { ASSERT_TRUE(meta_set(store, key, std::string(value))); });
  }
  // Empty when the key is not stored, which the tests use to prove that a refused command wrote
  // nothing.
  std::optional<std::string> meta(std::string_view key) {
    std::optional<std::string> out;
    with_store([&](Store& store) { out = *meta_get(store, key); });
    return out;
  }
};

// The code alone decides "enabled"; the picture and the address stay null until a server is
// stored. With both stored, an invalid code fails the whole command instead of giving a partial
// answer.
TEST_F(SyncCommands, ACodeWithoutServerIsOnWithoutPicture) {
  start();
  put_meta("sync_code", kZeroCode);
  auto info = ASSERT_VALUE(call("sync_info"));
  EXPECT_EQ(info["enabled"], true);
  EXPECT_TRUE(info["qr"].is_null());
  EXPECT_EQ(info["code"], kZeroCode);
  EXPECT_TRUE(info["url"].is_null());

  put_meta("sync_code", "not a code");
  put_meta("sync_url", "http://127.0.0.1:1");
  auto broken = call("sync_info");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().message(), "That sync code is not valid");
}

TEST_F(SyncCommands, AFailedRunShowsItsWholeErrorUntilSyncIsTurnedOff) {
  // The backend must be in place before start(), since the shell is built with it.
  sync = std::make_unique<FailingSync>();
  start();
  put_meta("sync_code", kZeroCode);
  put_meta("sync_url", "http://127.0.0.1:1");
  put_meta("sync_last", "2026-01-02T03:04:05Z");
  ASSERT_TRUE(call("sync_soon"));
  // A requested sync is held for half a second, so one second is enough for the run to begin and
  // fail.
  clock.advance(1s);

  auto info = call("sync_info");
  ASSERT_TRUE(info);
  EXPECT_EQ((*info)["error"], "fetching changes: Cannot reach the sync server (refused)");
  EXPECT_EQ((*info)["last"], "2026-01-02T03:04:05Z");  // the stored one: no run succeeded here

  // Turning sync off clears the old error and the last time along with the code and the address.
  // The comparison covers the whole text, so the order of the members counts too.
  ASSERT_TRUE(call("sync_disable"));
  info = call("sync_info");
  ASSERT_TRUE(info);
  EXPECT_EQ(json_compact(*info),
            R"({"enabled":false,"running":false,"last":null,"error":null,"files_full":false,)"
            R"("code":null,"url":null,"qr":null,"back_on":true})");
}

// Turning sync on needs no answer from the server. The link's code is brought into its stored
// form, and the slash at the end of the address is dropped.
TEST_F(SyncCommands, AServerThatCannotBeAskedStillTurnsSyncOn) {
  start();
  auto code = ASSERT_VALUE(
      call("sync_enable", {{"code", std::string("brindo://sync?url=http://127.0.0.1:1/&code=") +
                                        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}}));
  EXPECT_EQ(code, kZeroCode);
  EXPECT_EQ(meta("sync_url"), "http://127.0.0.1:1");
  EXPECT_EQ(meta("sync_check"), "1");  // the next run probes the code before it sends
}

TEST_F(SyncCommands, APlainHttpServerElsewhereIsRefusedAndNothingIsStored) {
  start();
  // The three cases are a remote name, a capital-letter scheme with a private network address, and
  // a name that merely begins like the loopback address. The last one would pass a plain prefix
  // check.
  for (const char* url :
       {"http://sync.example.com", "HTTP://10.0.0.5:8787/", "http://127.0.0.1.example"}) {
    auto code =
        call("sync_enable", {{"code", std::string("brindo://sync?url=") + url + "&code=" +
                                          "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}});
    ASSERT_FALSE(code) << url;
    EXPECT_EQ(code.error().message(),
              "The sync server address must begin with https:// (plain http:// is only allowed "
              "for a server on this computer)")
        << url;
  }
  // The refusal has to come before the first write, or sync would be left half on.
  EXPECT_FALSE(meta("sync_code"));
  EXPECT_FALSE(meta("sync_url"));
  auto info = call("sync_info");
  ASSERT_TRUE(info);
  EXPECT_EQ((*info)["enabled"], false);
}

TEST_F(SyncCommands, ShareRefusalsComeBeforeAnySyncRun) {
  start();
  // Owner 0 marks a share joined from someone else and owner 1 one's own; each case below picks
  // the command that does not fit.
  with_store([](Store& store) {
    ASSERT_TRUE(store.conn.execute_batch(
        "INSERT INTO shares (id, project_id, owner, state, deleted) VALUES "
        "('s-joined', 'p1', 0, 'on', 0), ('s-mine', 'p2', 1, 'on', 0)"));
  });
  struct Case {
    const char* command;
    const char* space;
    const char* expected;
  } cases[] = {
      // with sync off, the sync settings come before whose share it is
      {"share_stop", "s-joined", "Turn on sync first: shared projects go through it."},
      {"share_leave", "s-mine", "Turn on sync first: shared projects go through it."},
      {"share_leave", "s-none", "That shared project is not on this device."},
      {"share_stop", "s-none", "That shared project is not on this device."},
  };
  // An unknown share is refused as such even with sync off, so that lookup comes before the check
  // of the sync settings.
  for (const Case& c : cases) {
    auto answer = call(c.command, {{"space", c.space}});
    ASSERT_FALSE(answer) << c.command << " " << c.space;
    EXPECT_EQ(answer.error().message(), c.expected) << c.command << " " << c.space;
  }

  // With both settings stored the check for sync passes, and the question of whose share it is
  // gets its turn.
  put_meta("sync_code", kZeroCode);
  put_meta("sync_url", "http://127.0.0.1:1");
  auto stop = call("share_stop", {{"space", "s-joined"}});
  ASSERT_FALSE(stop);
  EXPECT_EQ(stop.error().message(), "Someone else shared this project: leave it instead.");
  auto leave = call("share_leave", {{"space", "s-mine"}});
  ASSERT_FALSE(leave);
  EXPECT_EQ(leave.error().message(), "You shared this project: stop sharing it instead.");
}

// The name is trimmed and stored before the refusal, so it is kept although joining failed.
TEST_F(SyncCommands, JoiningWithSyncOffKeepsTheTrimmedName) {
  start();
  auto join = call("share_join", {{"link", "https://x/join#abcdefgh.key"}, {"name", "  Mira  "}});
  ASSERT_FALSE(join);
  EXPECT_EQ(join.error().message(), "Turn on sync first: shared projects go through it.");
  EXPECT_EQ(meta("share_name"), "Mira");

  // A missing argument is refused before the link is looked at, so "x" draws no complaint of its
  // own.
  auto missing = call("share_join", {{"link", "x"}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(),
            "invalid args `name` for command `share_join`: command share_join missing required "
            "key name");
}

}  // namespace
}  // namespace brindo::testing
