/*
 * Answers read-only questions about shares, members and projects for the other share code. The
 * functions work on the store they are given and take no lock, so the caller has to hold it. Where
 * the difference matters, a missing row is kept apart from a stored NULL.
 */
#include "sync/share_lookup.h"

#include "sync/sync_switch.h"

namespace brindo {

Result<SyncSettings> share_sync_settings(Store& store) {
  auto settings = BRINDO_TRY(read_sync_settings(store));
  if (!settings) return fail(kShareNeedsSync);
  return std::move(*settings);
}

Result<std::vector<ShareMember>> share_members(Store& store, std::string_view project_id) {
  auto stmt =
      BRINDO_TRY(store.conn.prepare_cached("SELECT person, name FROM members WHERE project_id = ?1 "
                                           "AND deleted = 0 ORDER BY created_at, person"));
  return query_rows(*stmt, {project_id}, [](const Statement& s) -> Result<ShareMember> {
    return ShareMember{BRINDO_TRY(s.get<std::optional<std::string>>(0)).value_or(""),
                       BRINDO_TRY(s.get<std::optional<std::string>>(1)).value_or("")};
  });
}

Result<std::string> shared_project_title(Store& store, std::string_view project_id) {
  auto stmt = BRINDO_TRY(
      store.conn.prepare_cached("SELECT title FROM projects WHERE id = ?1 AND deleted = 0"));
  // Two optionals are nested: the outer is empty when no live row matched, the inner when the
  // title is NULL. Only the first is an error.
  auto title = BRINDO_TRY(query_optional(*stmt, {project_id}, [](const Statement& s) {
    return s.get<std::optional<std::string>>(0);
  }));
  if (!title) return fail(kProjectGone, ErrorKind::kNotFound);
  return title->value_or("");
}

Result<std::optional<std::string>> active_share_of_project(Store& store,
                                                           std::string_view project_id) {
  // Ended shares are passed over, so a project shared, stopped and shared again under a new id
  // gives just the current one.
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "SELECT id FROM shares WHERE project_id = ?1 AND deleted = 0 AND state = 'on'"));
  return query_optional(*stmt, {project_id},
                        [](const Statement& s) { return s.get<std::string>(0); });
}

Result<std::optional<bool>> share_made_here(Store& store, std::string_view space) {
  auto stmt = BRINDO_TRY(store.conn.prepare_cached("SELECT owner FROM shares WHERE id = ?1"));
  // No row gives nullopt, while a row with a NULL owner gives false.
  auto owner = BRINDO_TRY(query_optional(
      *stmt, {space}, [](const Statement& s) { return s.get<std::optional<std::int64_t>>(0); }));
  if (!owner) return std::nullopt;
  return owner->value_or(0) == 1;
}

Result<SyncKey> space_key_of_share(Store& store, std::string_view space) {
  constexpr const char* kNoKey = "a shared project has no key";
  auto stmt = store.conn.prepare_cached("SELECT space_key FROM shares WHERE id = ?1");
  // A failure to prepare or to read gets the same message, with the cause kept inside.
  if (!stmt) return fail(Error::wrap(kNoKey, std::move(stmt).error()));
  auto text = query_row(**stmt, {space}, [](const Statement& s) { return s.get<std::string>(0); });
  if (!text) return fail(Error::wrap(kNoKey, std::move(text).error()));
  auto key = parse_sync_code(*text);
  if (!key) return fail("a shared project's key is damaged", ErrorKind::kCorrupt);
  // The id is derived from the key again, so a key stored with the wrong share is caught before a
  // caller uses it.
  if (space_id(*key) != space)
    return fail("a shared project's key does not match it", ErrorKind::kCorrupt);
  return *key;
}

}  // namespace brindo
