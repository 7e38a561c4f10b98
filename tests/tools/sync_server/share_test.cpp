// Shared spaces over HTTP: create, invite, peek, join, leave, close, members and removal, and
// long polls that watch spaces.

#include <future>

#include "server_fixture.h"

namespace brindo::sync_server::testing {
namespace {

class ShareTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    for (const Account& a : {owner, guest, stranger}) register_account(a);
  }
  httplib::Result peek(const std::string& token) const {
    return client().Post("/v1/share/peek", json_compact(Json{{"token", token}}),
                         "application/json");
  }
  httplib::Result join(const Account& a, const std::string& token) const {
    return share(a, "join", Json{{"token", token}});
  }
  Json peeked(const std::string& token) const { return body(peek(token)); }

  const Account owner = account(1);
  const Account guest = account(2);
  const Account stranger = account(3);
};

TEST_F(ShareTest, AnInviteLetsOneAccountJoinAndThenMembersShareTheSpace) {
  const std::string space = create_space(owner, 1);
  ASSERT_EQ(status(push(owner, "before the guest", space)), 200);
  const std::string token = invite(owner, space, "sealed bytes");
  EXPECT_EQ(token.size(), 43u);
  EXPECT_EQ(token.find_first_of("#.=+/"), std::string::npos);

  // The peek needs no account and tells what the invite holds.
  EXPECT_EQ(
      peeked(token),
      (Json{{"wrapped", base64_encode("sealed bytes")}, {"used", false}, {"expired", false}}));
  EXPECT_EQ(status(pull(guest, 0, space)), 403);
  EXPECT_EQ(error_text(pull(guest, 0, space)), "not shared with you");

  EXPECT_EQ(body(join(guest, token)), (Json{{"space", space}}));
  EXPECT_EQ(peeked(token)["used"], true);
  // The joiner may repeat its join; nobody else can use the token again.
  EXPECT_EQ(body(join(guest, token)), (Json{{"space", space}}));
  EXPECT_EQ(status(join(stranger, token)), 410);
  EXPECT_EQ(status(pull(stranger, 0, space)), 403);

  EXPECT_EQ(body(push(guest, "from the guest", space)), (Json{{"seq", 2}}));
  const Json page = body(pull(owner, 0, space));
  EXPECT_EQ(items(page), (Items{{1, "before the guest"}, {2, "from the guest"}}));
  EXPECT_EQ(page["closed"], false);
  EXPECT_EQ(page["blobs"][1]["device"], guest.device);
  // The space log is apart from both accounts' own logs.
  EXPECT_EQ(items(body(pull(guest, 0))), (Items{{1, "[]"}}));

  // Any member may invite; a member opening an invite does not spend it.
  const std::string second = invite(guest, space);
  EXPECT_EQ(body(join(owner, second)), (Json{{"space", space}}));
  EXPECT_EQ(peeked(second)["used"], false);
  EXPECT_EQ(status(invite_reply(stranger, space)), 403);
}

TEST_F(ShareTest, CreatingASpaceIsTheOwnersAloneAndRepeatable) {
  EXPECT_EQ(body(share(owner, "create", Json{{"space", space_id(1)}})),
            (Json{{"space", space_id(1)}}));
  EXPECT_EQ(body(share(owner, "create", Json{{"space", space_id(1)}})),
            (Json{{"space", space_id(1)}}));
  EXPECT_EQ(status(share(stranger, "create", Json{{"space", space_id(1)}})), 409);
  EXPECT_EQ(status(share(owner, "create", Json{{"space", "5BACE"}})), 400);
  EXPECT_EQ(status(share(owner, "create", Json{{"room", space_id(2)}})), 400);
  EXPECT_EQ(error_text(share(account(9), "create", Json{{"space", space_id(2)}})),
            "no such account");
}

TEST_F(ShareTest, AMemberLeavesButTheOwnerCannot) {
  const std::string space = create_space(owner, 1);
  ASSERT_EQ(status(join(guest, invite(owner, space))), 200);

  EXPECT_EQ(status(share(owner, "leave", Json{{"space", space}})), 409);
  EXPECT_EQ(body(share(guest, "leave", Json{{"space", space}})), (Json{{"space", space}}));
  EXPECT_EQ(status(pull(guest, 0, space)), 403);
  EXPECT_EQ(status(push(guest, "late", space)), 403);
  // Leaving again, or leaving a space that never was, answers the text clients treat as done.
  for (const std::string& s : {space, space_id(7)}) {
    const auto again = share(guest, "leave", Json{{"space", s}});
    EXPECT_EQ(status(again), 403);
    EXPECT_EQ(error_text(again), "not shared with you");
  }
  EXPECT_EQ(status(push(owner, "still on", space)), 200);
}

TEST_F(ShareTest, ClosingStopsPushesInvitesAndJoinsButPullsStillReadTheSpace) {
  const std::string space = create_space(owner, 1);
  ASSERT_EQ(status(join(guest, invite(owner, space))), 200);
  ASSERT_EQ(status(push(guest, "last words", space)), 200);
  const std::string unused = invite(owner, space);

  EXPECT_EQ(status(share(guest, "close", Json{{"space", space}})), 403);
  EXPECT_EQ(status(share(stranger, "close", Json{{"space", space}})), 403);
  EXPECT_EQ(body(share(owner, "close", Json{{"space", space}})),
            (Json{{"space", space}, {"closed", true}}));
  EXPECT_EQ(status(share(owner, "close", Json{{"space", space}})), 200);

  for (const Account& member : {owner, guest}) {
    EXPECT_EQ(status(push(member, "after the end", space)), 410);
    const Json page = body(pull(member, 0, space));
    EXPECT_EQ(items(page), (Items{{1, "last words"}}));
    EXPECT_EQ(page["closed"], true);
  }
  EXPECT_EQ(status(invite_reply(owner, space)), 410);
  EXPECT_EQ(peeked(unused)["expired"], true);
  EXPECT_EQ(status(join(stranger, unused)), 410);
  EXPECT_EQ(status(share(owner, "create", Json{{"space", space}})), 410);
}

TEST_F(ShareTest, InvitesExpireAfterTheirLifetime) {
  options().invite_ttl_ms = 60'000;
  restart();
  const std::string space = create_space(owner, 1);
  const std::string late = invite(owner, space);
  const std::string timely = invite(owner, space);
  EXPECT_NE(late, timely);

  clock_.advance(59'999);
  EXPECT_EQ(peeked(timely)["expired"], false);
  EXPECT_EQ(status(join(guest, timely)), 200);
  clock_.advance(1);
  EXPECT_EQ(
      peeked(late),
      (Json{{"wrapped", base64_encode("sealed invite")}, {"used", false}, {"expired", true}}));
  const auto refused = join(stranger, late);
  EXPECT_EQ(status(refused), 410);
  EXPECT_EQ(error_text(refused), "this invite has expired");
  // The one who joined in time may still repeat its join.
  EXPECT_EQ(status(join(guest, timely)), 200);

  EXPECT_EQ(status(peek("unknown-token-0000")), 404);
  EXPECT_EQ(status(join(guest, "unknown-token-0000")), 404);
  EXPECT_EQ(status(peek("short")), 400);
  EXPECT_EQ(status(peek(std::string(65, 'x'))), 400);
  EXPECT_EQ(status(share(owner, "invite", Json{{"space", space}, {"wrapped", "not base64!"}})),
            400);
}

TEST_F(ShareTest, TheOwnerListsAndRemovesMembers) {
  const std::string space = create_space(owner, 1);
  const std::string token = invite(owner, space);
  ASSERT_EQ(status(join(guest, token)), 200);

  const Json listed = body(share(owner, "members", Json{{"space", space}}));
  ASSERT_EQ(listed["members"].size(), 2u);
  EXPECT_EQ(listed["members"][0]["account"], owner.id);
  EXPECT_EQ(listed["members"][0]["owner"], true);
  EXPECT_EQ(listed["members"][1]["account"], guest.id);
  EXPECT_EQ(status(share(guest, "members", Json{{"space", space}})), 403);
  EXPECT_EQ(status(share(guest, "remove", Json{{"space", space}, {"account", owner.id}})), 403);
  EXPECT_EQ(status(share(owner, "remove", Json{{"space", space}, {"account", owner.id}})), 409);
  EXPECT_EQ(status(share(owner, "remove", Json{{"space", space}, {"account", stranger.id}})), 404);

  EXPECT_EQ(status(share(owner, "remove", Json{{"space", space}, {"account", guest.id}})), 200);
  EXPECT_EQ(status(pull(guest, 0, space)), 403);
  EXPECT_EQ(status(push(guest, "x", space)), 403);
  // A removed member's poll wakes at once, so its next sync learns it is out.
  EXPECT_EQ(body(get(guest, "/v1/wait?after=1&s=" + space + ".0")), (Json{{"changed", true}}));
  // The old invite does not bring the removed member back.
  EXPECT_EQ(status(join(guest, token)), 410);
}

TEST_F(ShareTest, LongPollsWatchTheSpacesTheyName) {
  // Long enough that a poll woken by the push is told apart from one that ran out, even on a
  // loaded machine.
  const auto hold = std::chrono::milliseconds(3000);
  options().hold = hold;
  restart();
  const std::string space = create_space(owner, 1);
  ASSERT_EQ(status(join(guest, invite(owner, space))), 200);
  ASSERT_EQ(status(push(owner, "one", space)), 200);
  const std::string own = "/v1/wait?after=1&s=" + space + ".";

  EXPECT_EQ(body(get(guest, own + "0")), (Json{{"changed", true}}));
  // A position that is not a number counts as 0.
  EXPECT_EQ(body(get(guest, own + "x")), (Json{{"changed", true}}));
  EXPECT_EQ(body(get(guest, own + "1")), (Json{{"changed", false}}));

  const auto started = std::chrono::steady_clock::now();
  auto waiting = std::async(std::launch::async, [&] { return body(get(guest, own + "1")); });
  wait_for_parked_polls(1);
  ASSERT_EQ(status(push(owner, "two", space)), 200);
  EXPECT_EQ(waiting.get(), (Json{{"changed", true}}));
  EXPECT_LT(std::chrono::steady_clock::now() - started, hold - std::chrono::milliseconds(200));

  // Closing the space answers its members' polls too.
  auto closing = std::async(std::launch::async, [&] { return body(get(guest, own + "2")); });
  wait_for_parked_polls(1);
  ASSERT_EQ(status(share(owner, "close", Json{{"space", space}})), 200);
  EXPECT_EQ(closing.get(), (Json{{"changed", true}}));
  // A space the caller has no part in is news as well: its pull will say so.
  EXPECT_EQ(body(get(stranger, "/v1/wait?after=1&s=" + space_id(5) + ".0")),
            (Json{{"changed", true}}));
}

}  // namespace
}  // namespace brindo::sync_server::testing
