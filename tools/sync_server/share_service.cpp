// The share calls of SyncService: spaces, invites, members.

#include "sync_server/service_try.h"

namespace brindo::sync_server {
namespace {

// Counts the decoded bytes, not the base64 text: 64 << 10 is 65536, and a wrapped invite of
// exactly that size still passes in share_invite.
constexpr std::size_t kMaxWrappedInvite = std::size_t{64} << 10;

// Gives nullopt alike for a body that is no object, an absent key and a value that is no string,
// so one 400 can answer all three. An empty string comes back as a value.
std::optional<std::string> text_member(const Json& body, const char* key) {
  if (!body.is_object()) return std::nullopt;
  const auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The body's invite token: the text the server issued, 8 to 64 bytes as links carry it.
Checked<std::string> token_member(const Json& body) {
  auto token = text_member(body, "token");
  if (!token || token->size() < 8 || token->size() > 64)
    return std::unexpected(error_reply(400, "the body needs \"token\": an invite token"));
  return *token;
}

Reply stopped_reply() { return error_reply(410, "the owner stopped sharing this project"); }

}  // namespace

// Call with mutex_ held and after authenticate. As member_space goes first, an outsider gets the
// same 403 as for an unknown space. A closed space is returned too, which share_close and
// share_members rely on.
Checked<SpaceRecord> SyncService::owned_space(const Credentials& who, const std::string& id) {
  const SpaceRecord space = CHECK_TRY(member_space(who, id));
  if (space.owner != who.account)
    return std::unexpected(error_reply(403, "only the owner of this shared project can do that"));
  return space;
}

Checked<Json> SyncService::share_create(const Credentials& who, const Json& body) {
  const std::string id = CHECK_TRY(space_member(body));
  Lock lock(mutex_);
  // The space and its owner's member row must land together: with the first alone, member_space
  // would refuse the owner its own space. Declared after the lock, the transaction also ends
  // before the mutex is let go.
  auto txn = STORE_TRY(DbTxn::begin(*db_));
  CHECK_TRY(authenticate(who, false));
  // An owner repeating the request, say after a lost answer, gets the same 200 without a second
  // insert; a closed space is not reopened this way.
  if (const auto existing = STORE_TRY(db_->find_space(id))) {
    if (existing->owner != who.account)
      return std::unexpected(error_reply(409, "that space exists already"));
    if (existing->closed) return std::unexpected(stopped_reply());
    return Json{{"space", id}};
  }
  const std::int64_t now = options_.clock->now_ms();
  STORE_TRY(db_->insert_space(id, who.account, now));
  STORE_TRY(db_->add_member(id, who.account, now));
  STORE_TRY(txn.commit());
  wake_waiters(space_log(id));
  return Json{{"space", id}};
}

Checked<Json> SyncService::share_invite(const Credentials& who, const Json& body) {
  const std::string id = CHECK_TRY(space_member(body));
  const auto text = text_member(body, "wrapped");
  const auto wrapped = text ? base64_decode(*text) : std::nullopt;
  if (!wrapped || wrapped->empty() || wrapped->size() > kMaxWrappedInvite)
    return std::unexpected(
        error_reply(400, "the body needs \"wrapped\": the sealed invite in base64"));
  Lock lock(mutex_);
  CHECK_TRY(authenticate(who, false));
  // Membership is enough here: any member may invite, not only the owner.
  const SpaceRecord space = CHECK_TRY(member_space(who, id));
  if (space.closed) return std::unexpected(stopped_reply());
  const std::string token = new_invite_token();
  const std::int64_t now = options_.clock->now_ms();
  // The database gets the token's hash; the token itself goes out only in the reply. With now at
  // 1000 and a lifetime of 500, the invite holds through 1499, as peek and join compare with >=.
  STORE_TRY(
      db_->insert_invite(secret_hash(token), id, *wrapped, now, now + options_.invite_ttl_ms));
  return Json{{"token", token}};
}

// Takes no credentials: holding the token is enough. It writes nothing, so peeking does not spend
// the invite.
Checked<Json> SyncService::share_peek(const Json& body) {
  const std::string token = CHECK_TRY(token_member(body));
  Lock lock(mutex_);
  const auto invite = STORE_TRY(db_->find_invite(secret_hash(token)));
  if (!invite) return std::unexpected(error_reply(404, "no such invite"));
  const auto space = STORE_TRY(db_->find_space(invite->space));
  // A space that is gone or closed counts as expired too, since share_join would refuse it. The
  // !space test must stand before space->closed.
  const bool expired = options_.clock->now_ms() >= invite->expires_ms || !space || space->closed;
  return Json{{"wrapped", base64_encode(invite->wrapped)},
              {"used", invite->used_by.has_value()},
              {"expired", expired}};
}

Checked<Json> SyncService::share_join(const Credentials& who, const Json& body) {
  const std::string token = CHECK_TRY(token_member(body));
  const std::string hash = secret_hash(token);
  Lock lock(mutex_);
  // The new member and the spent invite are committed as one; otherwise a failure between the two
  // writes could leave an invite that let one account in and would still admit another.
  auto txn = STORE_TRY(DbTxn::begin(*db_));
  CHECK_TRY(authenticate(who, false));
  const auto invite = STORE_TRY(db_->find_invite(hash));
  if (!invite) return std::unexpected(error_reply(404, "no such invite"));
  const auto space = STORE_TRY(db_->find_space(invite->space));
  if (!space || space->closed) return std::unexpected(stopped_reply());
  // A member asking again (the joiner repeating its join, or a member opening an invite of
  // the space) is answered without spending the invite.
  if (STORE_TRY(db_->is_member(invite->space, who.account))) return Json{{"space", invite->space}};
  if (invite->used_by) return std::unexpected(error_reply(410, "this invite was used already"));
  const std::int64_t now = options_.clock->now_ms();
  if (now >= invite->expires_ms)
    return std::unexpected(error_reply(410, "this invite has expired"));
  STORE_TRY(db_->add_member(invite->space, who.account, now));
  STORE_TRY(db_->mark_invite_used(hash, who.account, now));
  STORE_TRY(txn.commit());
  wake_waiters(space_log(invite->space));
  return Json{{"space", invite->space}};
}

Checked<Json> SyncService::share_leave(const Credentials& who, const Json& body) {
  const std::string id = CHECK_TRY(space_member(body));
  Lock lock(mutex_);
  CHECK_TRY(authenticate(who, false));
  // A caller that has left already gets the 403 of member_space, so a repeated leave is refused. A
  // closed space can still be left.
  const SpaceRecord space = CHECK_TRY(member_space(who, id));
  // The owner's member row has to stay: owned_space asks for membership before ownership, so
  // without it the owner could no longer close the space or list its members.
  if (space.owner == who.account)
    return std::unexpected(error_reply(409, "the owner cannot leave; stop sharing instead"));
  STORE_TRY(db_->remove_member(id, who.account));
  wake_waiters(space_log(id));
  return Json{{"space", id}};
}

Checked<Json> SyncService::share_close(const Credentials& who, const Json& body) {
  const std::string id = CHECK_TRY(space_member(body));
  Lock lock(mutex_);
  CHECK_TRY(authenticate(who, false));
  const SpaceRecord space = CHECK_TRY(owned_space(who, id));
  // Closing again gives the same answer, without a second write or waking.
  if (!space.closed) {
    STORE_TRY(db_->close_space(id));
    wake_waiters(space_log(id));
  }
  return Json{{"space", id}, {"closed", true}};
}

Checked<Json> SyncService::share_members(const Credentials& who, const Json& body) {
  const std::string id = CHECK_TRY(space_member(body));
  Lock lock(mutex_);
  CHECK_TRY(authenticate(who, false));
  const SpaceRecord space = CHECK_TRY(owned_space(who, id));
  Json members = Json::array();
  for (const auto& m : STORE_TRY(db_->members(id)))
    members.push_back(Json{
        {"account", m.account}, {"owner", m.account == space.owner}, {"joined_ms", m.joined_ms}});
  return Json{{"space", id}, {"closed", space.closed}, {"members", std::move(members)}};
}

Checked<Json> SyncService::share_remove(const Credentials& who, const Json& body) {
  const std::string id = CHECK_TRY(space_member(body));
  const auto account = text_member(body, "account");
  if (!account || !is_account_id(*account))
    return std::unexpected(error_reply(400, "the body needs \"account\": an account id"));
  Lock lock(mutex_);
  CHECK_TRY(authenticate(who, false));
  const SpaceRecord space = CHECK_TRY(owned_space(who, id));
  if (*account == space.owner)
    return std::unexpected(error_reply(409, "the owner cannot be removed; stop sharing instead"));
  // Without this a removal that had nobody to remove would look like a success; repeating one that
  // worked therefore gives 404.
  if (!STORE_TRY(db_->is_member(id, *account)))
    return std::unexpected(error_reply(404, "no such member"));
  STORE_TRY(db_->remove_member(id, *account));
  wake_waiters(space_log(id));
  return Json{{"space", id}, {"account", *account}};
}

}  // namespace brindo::sync_server
