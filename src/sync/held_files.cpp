/*
 * Decides what becomes of files pulled from a space and keeps those that must wait in the
 * `held_files` table. The fate of a file comes from pulled_file_fate, which asks file_row_waits
 * last; hold_file stores the blob with its seq. Later settle_held_files puts the stored files
 * through the same judgement again, so a file is written, kept or dropped by one set of rules
 * whether it has just arrived or has been waiting.
 */
#include "sync/held_files.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/store/meta_keys.h"
#include "sync/file_transfer.h"
#include "sync/space_memory.h"

namespace brindo {
namespace {

struct HeldFile {
  FileBlob blob;
  std::int64_t seq = 0;
};

// The rows are collected into a vector before the caller sees them, so settle_held_files can
// delete from the table while it loops over them.
Result<std::vector<HeldFile>> held_files_of(Store& store, std::string_view space) {
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "SELECT file, path, data, seq FROM held_files WHERE space = ?1 ORDER BY seq, file"));
  return query_rows(*stmt, {space}, [](const Statement& s) -> Result<HeldFile> {
    return HeldFile{FileBlob{BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<std::string>(1)),
                             BRINDO_TRY(s.get<std::string>(2))},
                    BRINDO_TRY(s.get<std::int64_t>(3))};
  });
}

Status forget_held_file(Store& store, std::string_view space, std::string_view id) {
  auto stmt = BRINDO_TRY(
      store.conn.prepare_cached("DELETE FROM held_files WHERE space = ?1 AND file = ?2"));
  BRINDO_TRY(stmt->execute({space, id}));
  return {};
}

}  // namespace

Result<PulledFile> pulled_file_fate(Store& store, const ActiveShare& share,
                                    const std::filesystem::path& folder, const FileBlob& blob) {
  // Both Write checks come before the wait check: a file whose row already stands here is written
  // even while a move that names it still waits.
  if (BRINDO_TRY(space_file_matches(store, share, blob.file, blob.path))) return PulledFile::Write;
  if (BRINDO_TRY(space_file_fills_gap(store, folder, blob.file, blob.path)))
    return PulledFile::Write;
  if (BRINDO_TRY(file_row_waits(store, share.id, blob.file))) return PulledFile::Hold;
  return PulledFile::PassOver;
}

Result<bool> file_row_waits(Store& store, std::string_view space, std::string_view id) {
  const std::vector<WaitingMove> moves = BRINDO_TRY(waiting_moves(store, space));
  if (moves.empty()) return false;
  auto stmt =
      BRINDO_TRY(store.conn.prepare_cached("SELECT task_id FROM attachments WHERE id = ?1"));
  // Empty when no attachment row with this id is stored here; only the changes carried by a
  // waiting move can then name the file.
  const auto task = BRINDO_TRY(
      query_optional(*stmt, {id}, [](const Statement& s) { return s.get<std::string>(0); }));
  return std::ranges::any_of(moves, [&](const WaitingMove& move) {
    if (move.row.entity == "task" && task && move.row.entity_id == *task) return true;
    return std::ranges::any_of(
        move.changes, [&](const RemoteChange& c) { return c.e == "attachment" && c.i == id; });
  });
}

Status hold_file(Store& store, std::string_view space, const FileBlob& blob, std::int64_t seq) {
  auto stmt = BRINDO_TRY(
      store.conn.prepare_cached("INSERT OR REPLACE INTO held_files (space, file, path, data, seq) "
                                "VALUES (?1, ?2, ?3, ?4, ?5)"));
  BRINDO_TRY(stmt->execute({space, blob.file, blob.path, blob.data, seq}));
  return {};
}

Result<std::uint64_t> settle_held_files(Store& store, const ActiveShare& share,
                                        const std::filesystem::path& folder) {
  // This sweep covers the whole table, not just `share`: whatever was held for a share that is
  // deleted or not 'on' goes before the loop begins.
  auto ended = BRINDO_TRY(
      store.conn.prepare_cached("DELETE FROM held_files WHERE space NOT IN "
                                "(SELECT id FROM shares WHERE deleted = 0 AND state = 'on')"));
  BRINDO_TRY(ended->execute({}));
  std::uint64_t written = 0;
  for (const HeldFile& held : BRINDO_TRY(held_files_of(store, share.id))) {
    const PulledFile fate = BRINDO_TRY(pulled_file_fate(store, share, folder, held.blob));
    if (fate == PulledFile::Hold) continue;
    // Write and PassOver both end the wait, so the row goes before the write is tried, and a later
    // call will not meet this file again.
    BRINDO_TRY(forget_held_file(store, share.id, held.blob.file));
    // As for a file read from the page itself, one that does not write is passed over.
    if (fate == PulledFile::PassOver || !write_pulled_file(folder, held.blob)) continue;
    // The mark is made from the seq kept with the blob, because upload marks are compared with
    // seqs when a log has to be read again.
    BRINDO_TRY(meta_set(store, meta_key::file_up_in_space(share.id, held.blob.file),
                        upload_mark(held.seq)));
    ++written;
  }
  return written;
}

}  // namespace brindo
