// Sharing a project between two accounts: share, invite, peek and join; edits both ways; rows
// leaving the project; leaving, stopping and re-joining.

#include "share_fixture.h"
#include "support/result_asserts.h"
#include "support/sync_test_keys.h"
#include "sync/envelope.h"
#include "sync/share_requests.h"

namespace brindo::testing {
namespace {

// Every test starts with nothing shared: the fixture has written Alice's rows on a1 and synced the
// accounts, and a test reaches the shared state through share() and then join().
class SharesTest : public ShareTest {
 protected:
  // The labels of the quiet transactions, oldest first: share bookkeeping is never undone.
  static std::vector<std::string> quiet_labels(Device& d) {
    // Callers compare the whole list, so an extra quiet transaction or another order fails a test
    // just as a missing label does.
    return d.with([](Store& s) {
      return s.conn
          .query_column<std::string>("SELECT label FROM txns WHERE kind = 'quiet' ORDER BY seq")
          .value();
    });
  }
};

TEST_F(SharesTest, AProjectIsSharedPeekedJoinedAndEditedBothWays) {
  const std::string link = share();
  // The invite travels after the "#", the part of a URL that a browser does not send to the page's
  // server.
  ASSERT_TRUE(link.starts_with(std::string(invite_page_url()) + "#"));
  const std::string space = space_of_project(a1);
  // The lookup gives an empty string when the project has no active share, so the length check
  // catches that case too.
  ASSERT_EQ(space.size(), 32u);
  EXPECT_EQ(share_field(a1, space, "owner"), 1);
  EXPECT_EQ(share_field(a1, space, "state"), "on");
  // A Member row's id is the project id, a colon and the person id. The person id is derived from
  // the account's sync code, so a test can work it out without asking a device.
  const std::string alice_person = person_id(parse_sync_code(alice).value());
  EXPECT_EQ(a1.field(EntityKind::Member, kProject + ":" + alice_person, "name"), "Alice");
  EXPECT_EQ(quiet_labels(a1), std::vector<std::string>{"Share \"Garden\""});

  // Asking again makes another invite for the same space.
  const std::string second = share();
  EXPECT_NE(second, link);
  EXPECT_EQ(space_of_project(a1), space);

  // Peeking needs only the server's address and the link, no device or account, and it does not
  // use the invite up: Bob still joins with the same link below.
  auto peeked = ASSERT_VALUE(peek_invite(url(), link));
  EXPECT_EQ(peeked.info.title, "Garden");
  EXPECT_EQ(peeked.info.from, "Alice");
  EXPECT_EQ(peeked.info.project, kProject);
  EXPECT_FALSE(peeked.used);

  EXPECT_EQ(join(b1, link), kProject);
  EXPECT_EQ(share_field(b1, space, "owner"), 0);
  EXPECT_EQ(share_field(b1, space, "space_key"), share_field(a1, space, "space_key"));
  EXPECT_EQ(quiet_labels(b1), std::vector<std::string>{"Join \"Garden\""});
  // No run of b1 comes between the join and these checks, so joining by itself has to bring the
  // project's rows and the attached file.
  EXPECT_EQ(b1.field(EntityKind::Project, kProject, "title"), "Garden");
  EXPECT_EQ(b1.field(EntityKind::Task, kInTask, "title"), "Dig beds");
  EXPECT_EQ(b1.field(EntityKind::Task, kInTask, "my_day"), nullptr);  // private: never in the space
  EXPECT_EQ(b1.field(EntityKind::Step, kStep, "title"), "Buy spade");
  EXPECT_EQ(b1.field(EntityKind::Task, kOutTask, "title"), nullptr);
  EXPECT_EQ(b1.field(EntityKind::Project, kOtherProject, "title"), nullptr);
  EXPECT_TRUE(std::filesystem::exists(b1.files() / kFilePath));
  EXPECT_EQ(peek_invite(url(), link).value().used, true);

  // Alice's other device takes part through the account.
  spaced(a2);
  EXPECT_EQ(share_field(a2, space, "state"), "on");

  // Alice wrote this title too. Bob's clock moves on first so that his write is the later of the
  // two.
  b1.clock().advance(1000);
  b1.write(EntityKind::Task, kInTask, {{"title", "Dig two beds"}});
  const std::string new_task = "bbbbbbbb-0000-4000-8000-000000000003";
  b1.write(EntityKind::Task, new_task, {{"title", "Water"}, {"project_id", kProject}});
  spaced(b1);
  // Bob's run has to come before these, since it puts his changes into the space; each of Alice's
  // devices then fetches them with a run of its own.
  for (Device* d : {&a1, &a2}) {
    spaced(*d);
    EXPECT_EQ(d->field(EntityKind::Task, kInTask, "title"), "Dig two beds");
    EXPECT_EQ(d->field(EntityKind::Task, new_task, "title"), "Water");
    EXPECT_EQ(d->field(EntityKind::Member, kProject + ":" + person_id(parse_sync_code(bob).value()),
                       "name"),
              "Bob");
  }

  // This change starts on the device that neither shared the project nor joined by a link, and a2
  // must run before b1 for Bob to see it.
  a2.clock().advance(2000);
  a2.write(EntityKind::Step, kStep, {{"done", 1}});
  spaced(a2);
  spaced(b1);
  EXPECT_EQ(b1.field(EntityKind::Step, kStep, "done"), 1);
}

TEST_F(SharesTest, ARowLeavingTheProjectGoesOutOfTheSpace) {
  const std::string link = share();
  join(b1, link);
  const std::string space = space_of_project(a1);

  a1.clock().advance(1000);
  a1.write(EntityKind::Task, kInTask, {{"project_id", kOtherProject}});
  spaced(a1);
  spaced(b1);
  EXPECT_EQ(b1.field(EntityKind::Task, kInTask, "deleted"), 1);
  // Bob receives a deletion, not the move: his copy keeps the old project_id and does not show the
  // id of Alice's private project.
  EXPECT_EQ(b1.field(EntityKind::Task, kInTask, "project_id"), kProject);
  // Counts the records that tie the task to this space on one device. Zero on both sides means
  // that neither still treats the row as part of the space.
  const auto recorded = [&](Device& d) {
    return d.with([&](Store& s) {
      return s.conn
          .query_value<std::int64_t>(
              "SELECT COUNT(*) FROM space_rows WHERE space = ?1 AND entity = 'task' AND entity_id "
              "= ?2",
              {space, kInTask})
          .value();
    });
  };
  EXPECT_EQ(recorded(a1), 0);
  EXPECT_EQ(recorded(b1), 0);
  // On Alice's side the task is whole, in her other project.
  EXPECT_EQ(a1.field(EntityKind::Task, kInTask, "deleted"), 0);
}

TEST_F(SharesTest, AMemberLeavesAndJoinsAgain) {
  const std::string link = share();
  join(b1, link);
  const std::string space = space_of_project(a1);
  const std::string bob_member = kProject + ":" + person_id(parse_sync_code(bob).value());
  // Bob's membership reaches the space with his first run after joining.
  spaced(b1);
  spaced(a1);
  // A row that is not there reads as nullptr, so comparing with 0 proves both that Bob's
  // membership arrived and that it is not deleted.
  EXPECT_EQ(a1.field(EntityKind::Member, bob_member, "deleted"), 0);

  // An owner's attempt to leave is refused before it changes anything: the state checked below is
  // still "on".
  auto owner_leaves = leave_share(a1.shared(), space, options(a1));
  ASSERT_FALSE(owner_leaves);
  EXPECT_EQ(owner_leaves.error().full(), "You shared this project: stop sharing it instead.");
  EXPECT_EQ(share_field(a1, space, "state"), "on");

  ASSERT_OK(leave_share(b1.shared(), space, options(b1)));
  EXPECT_EQ(share_field(b1, space, "state"), "left");
  EXPECT_EQ(quiet_labels(b1), (std::vector<std::string>{"Join \"Garden\"", "Leave a shared project",
                                                        "Shared project ended"}));
  EXPECT_EQ(b1.field(EntityKind::Task, kInTask, "title"), "Dig beds");  // nothing removed
  // The share's row stays with the state "left", but it no longer counts as active.
  EXPECT_TRUE(b1.with([](Store& s) { return active_shares(s).value().empty(); }));

  // Bob makes no run after leaving, so leave_share itself must have sent the deletion of his
  // Member row for Alice to find it here.
  spaced(a1);
  EXPECT_EQ(a1.field(EntityKind::Member, bob_member, "deleted"), 1);

  // Leaving again (the share already ended) runs through and stays "left".
  ASSERT_OK(leave_share(b1.shared(), space, options(b1)));
  EXPECT_EQ(share_field(b1, space, "state"), "left");

  // A new invite lets Bob back in; the space comes again from its start.
  auto again = ASSERT_VALUE(create_invite(a1.shared(), space, "Alice"));
  // Alice changes the title and sends it while Bob is out, so his copy still says "Dig beds" until
  // the join brings the newer text.
  a1.clock().advance(1000);
  a1.write(EntityKind::Task, kInTask, {{"title", "Dig while Bob was away"}});
  spaced(a1);
  join(b1, again);
  EXPECT_EQ(share_field(b1, space, "state"), "on");
  EXPECT_EQ(b1.field(EntityKind::Member, bob_member, "deleted"), 0);
  EXPECT_EQ(b1.field(EntityKind::Task, kInTask, "title"), "Dig while Bob was away");
  // Again no run of b1 comes in between: the join has to send the revived Member row.
  spaced(a1);
  EXPECT_EQ(a1.field(EntityKind::Member, bob_member, "deleted"), 0);
}

TEST_F(SharesTest, StoppingAShareEndsItForEveryMember) {
  const std::string link = share();
  join(b1, link);
  const std::string space = space_of_project(a1);
  // The second device learns of the share while it is on, so the "stopped" seen later is a change
  // it picked up.
  spaced(a2);

  // Bob has a change waiting when Alice stops sharing: his push is refused (410).
  b1.clock().advance(1000);
  b1.write(EntityKind::Task, kInTask, {{"title", "Too late"}});
  ASSERT_OK(close_share(a1.shared(), space, options(a1)));
  EXPECT_EQ(share_field(a1, space, "state"), "stopped");
  auto invite = create_invite(a1.shared(), space, "Alice");
  ASSERT_FALSE(invite);
  EXPECT_EQ(invite.error().full(), "This project is not shared any more");

  // The refused push does not fail the run, since spaced() expects a report. It ends the share on
  // Bob's device, where his unsent title stays, while Alice keeps hers.
  spaced(b1);
  EXPECT_EQ(share_field(b1, space, "state"), "stopped");
  EXPECT_EQ(b1.field(EntityKind::Task, kInTask, "title"), "Too late");
  spaced(a2);
  EXPECT_EQ(share_field(a2, space, "state"), "stopped");
  EXPECT_EQ(a1.field(EntityKind::Task, kInTask, "title"), "Dig beds");

  // Sharing the project again makes a new space.
  share();
  EXPECT_NE(space_of_project(a1), space);
}

TEST_F(SharesTest, AMemberTheOwnerRemovedEndsTheShareAsLeft) {
  const std::string link = share();
  join(b1, link);
  const std::string space = space_of_project(a1);
  // This client speaks to the server directly with Alice's code, so Bob is removed there and
  // neither his device nor hers has noted it beforehand.
  SyncClient owner = sync_client(url(), parse_sync_code(alice).value(), "0000000a");
  ASSERT_TRUE(post_share_json(
      owner, "/v1/share/remove",
      Json{{"space", space}, {"account", account_id(parse_sync_code(bob).value())}}));
  // Bob's next push is refused (403): the share ends as "left" and his project stays whole.
  b1.clock().advance(1000);
  b1.write(EntityKind::Task, kInTask, {{"notes", "unsent"}});
  spaced(b1);
  EXPECT_EQ(share_field(b1, space, "state"), "left");
  EXPECT_EQ(b1.field(EntityKind::Task, kInTask, "notes"), "unsent");
  // The ended share reaches Bob's account with the next run; the space is left alone.
  EXPECT_EQ(b1.unsynced(), 1);
  spaced(b1);
  EXPECT_EQ(b1.unsynced(), 0);
}

TEST_F(SharesTest, ShareOperationsNeedSyncAndALiveProject) {
  Device lone;
  const char* off = "Turn on sync first: shared projects go through it.";
  // The project exists, so the missing sync is the only thing left to refuse.
  lone.write(EntityKind::Project, kProject, {{"title", "Garden"}});
  auto shared = create_share(lone.shared(), kProject, "Lone", options(lone));
  ASSERT_FALSE(shared);
  EXPECT_EQ(shared.error().full(), off);
  auto joined = join_share(lone.shared(), "https://x#abcdefgh." + compact_sync_code(alice), "Lone",
                           options(lone));
  ASSERT_FALSE(joined);
  EXPECT_EQ(joined.error().full(), off);
  auto left = leave_share(lone.shared(), "0123", options(lone));
  ASSERT_FALSE(left);  // no such share row
  auto closed = close_share(lone.shared(), "0123", options(lone));
  ASSERT_FALSE(closed);
  // There is no share "0123" here either, yet the message is about sync: that check comes first.
  EXPECT_EQ(closed.error().full(), off);

  // Sync is on for a1, so only the deletion can explain the refusal, and it counts at once,
  // without a run in between.
  a1.write(EntityKind::Project, kOtherProject, {{"deleted", 1}});
  auto gone = create_share(a1.shared(), kOtherProject, "Alice", options(a1));
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().full(), "That project is gone");
}

TEST_F(SharesTest, BadInvitesAreRefusedWithTheirMessages) {
  const std::string link = share();
  const char* not_whole = "That is not a whole invite link. Copy all of it and try again.";
  // For a link ending in "#abcdefghij.CODE", tail is "abcdefghij.CODE" and token is "abcdefghij".
  const std::string tail = link.substr(link.rfind('#') + 1);
  const std::string token = tail.substr(0, tail.rfind('.'));
  struct Case {
    std::string link;
    std::string message;
  };
  // An empty message marks a link that must be accepted. The first link has lost the end of its
  // key. The third pairs a real token with a well-formed key that is not the invite's, so the
  // stored info does not open. The last has a made-up token with a well-formed code behind it.
  const Case cases[] = {
      {link.substr(0, link.size() - 3), not_whole},
      {"  \n" + tail + "\t", ""},  // the part after "#" alone, with spaces around, reads
      {token + "." + compact_sync_code(format_sync_code(counting_key())), not_whole},
      {"abcdefghij." + compact_sync_code(alice),
       "This invite was used already or has expired. Ask for a new one."},
  };
  for (const Case& c : cases) {
    auto peeked = peek_invite(url(), c.link);
    if (c.message.empty()) {
      EXPECT_TRUE(peeked) << c.link;
    } else {
      ASSERT_FALSE(peeked) << c.link;
      EXPECT_EQ(peeked.error().full(), c.message) << c.link;
    }
  }
  // A used invite is refused to a third account; the member who used it may send it again.
  join(b1, link);
  // Enabling without a code gives Carol an account of her own, which makes her a stranger to the
  // invite Bob used.
  Device carol;
  carol.enable(url());
  auto refused = join_share(carol.shared(), link, "Carol", options(carol));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().full(),
            "This invite was used already or has expired. Ask for a new one.");
  EXPECT_EQ(join(b1, link), kProject);
}

TEST_F(SharesTest, AnInviteWhoseKeyIsDamagedOrForAnotherSpaceIsRefused) {
  share();
  const std::string space = space_of_project(a1);
  SyncClient owner = sync_client(url(), parse_sync_code(alice).value(), "0000000a");
  // Invites stored for Alice's real space, but carrying a key that is no key, or another key.
  const auto crafted = [&](const std::string& k) {
    const SyncKey invite_key = random_key().value();
    const InviteInfo info{k, url(), kProject, "Garden", "Mallory"};
    const Bytes wrapped = seal_envelope(invite_key, serialize_invite_info(info)).value();
    return make_invite_link(store_invite(owner, space, wrapped).value(), invite_key);
  };
  struct Case {
    std::string k;
    const char* message;
  };
  // The first text cannot be read as a key at all; the second is a well-formed key, but not the
  // one of Alice's space, hence the different message.
  const Case cases[] = {
      {"not a key", "That invite is damaged. Ask for a new one."},
      {format_sync_code(counting_key()),
       "That invite does not match its project. Ask for a new one."},
  };
  for (const Case& c : cases) {
    auto joined = join_share(b1.shared(), crafted(c.k), "Bob", options(b1));
    ASSERT_FALSE(joined) << c.k;
    EXPECT_EQ(joined.error().full(), c.message);
    // Checked after each case: a refused join must not leave a share row behind.
    EXPECT_EQ(b1.with([](Store& s) {
      return s.conn.query_value<std::int64_t>("SELECT COUNT(*) FROM shares").value();
    }),
              0);
  }
}

}  // namespace
}  // namespace brindo::testing
