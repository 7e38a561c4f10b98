/*
 * Copies files into the attachments folder, records them as rows of a task, and later finds and
 * opens them again. Attaching runs in three steps that can also be called one by one: attach_time
 * checks the task and fixes the time, copy_attachments writes the files without needing the store,
 * and record_attachments adds the rows in one transaction. Rows hold a path relative to the
 * attachments folder, which resolve_stored_path checks and joins and open_attachment_file then
 * walks folder by folder.
 */
#include "core/attach/attachments.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/attach/attachment_name.h"
#include "core/attach/copy_room.h"
#include "core/attach/file_copy.h"
#include "core/base/atomic_file.h"
#include "core/base/text.h"
#include "core/base/uuid.h"
#include "core/settings/data_paths.h"
#include "core/store/txn.h"
#include "core/time/local_zone.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;

// The last component of a source path as text; "file" when it has none ("/", "..", "").
std::string source_file_name(const fs::path& source) {
  // Trailing slashes go first, as filename() is empty after one: "/tmp/a/" becomes "/tmp/a" and
  // gives "a". A lone "/" is left and ends up as "file".
  std::string text = source.native();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  const std::string last = fs::path(text).filename().native();
  if (last.empty() || last == "." || last == ".." || last == "/") return "file";
  return sanitize_utf8(last);
}

// Fails when `source` names a regular file larger than copies into `files_folder` may write; a
// source that cannot be looked at is left to the copy, which says why.
Status check_stated_size(const fs::path& files_folder, const fs::path& source) {
  struct stat st {};
  // stat follows symbolic links, so the size is that of the file the link names.
  if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return check_fits(static_cast<std::uint64_t>(st.st_size), BRINDO_TRY(copy_room(files_folder)));
}

// Copies `source` into a new UUID folder under the display name `name`.
Result<CopiedAttachment> copy_one(const fs::path& files_folder, const fs::path& source,
                                  std::string name) {
  CopiedAttachment file;
  file.name = std::move(name);
  // A file whose size the disk cannot take is refused before anything is made for it.
  BRINDO_TRY(with_context(check_stated_size(files_folder, source), "copying " + source.string()));
  // A folder for each copy lets two files of the same name be attached without meeting on disk.
  const std::string folder_name = new_uuid();
  const fs::path folder = files_folder / folder_name;
  std::error_code ec;
  // Asked before the next step, which creates the attachments folder along with the new one;
  // afterwards the answer would be lost, and with it the reason to sync the parent.
  const bool new_files_folder = !fs::exists(files_folder, ec);
  if (auto made = create_private_folders(folder); !made)
    return fail(Error::wrap("creating " + folder.string(), made.error()));

  const std::string disk_name = attachment_file_name(file.name);
  file.size = BRINDO_TRY(with_context(copy_file_via(source, folder / disk_name, files_folder),
                                      "copying " + source.string()));
  // The new folders' own names must be on the disk too before a row names the file.
  BRINDO_TRY(with_context(sync_folder(files_folder), "copying " + source.string()));
  if (new_files_folder)
    BRINDO_TRY(with_context(sync_folder(files_folder.parent_path()), "copying " + source.string()));
  // Relative and joined by "/", so the row stays valid if the data folder moves. The disk name
  // holds no backslash or colon, which resolve_stored_path would split at or refuse.
  file.path = folder_name + "/" + disk_name;
  return file;
}

// One file is named, several are counted: Attach "a.pdf" to "Trip", or Attach 3 files to "Trip".
// Only the task title is shortened.
std::string attach_label(std::span<const CopiedAttachment> files, std::string_view title) {
  const std::string quoted_title = "\"" + shorten_attachment_title(title) + "\"";
  if (files.size() == 1) return "Attach \"" + files[0].name + "\" to " + quoted_title;
  return "Attach " + std::to_string(files.size()) + " files to " + quoted_title;
}

Result<std::string> task_title(Store& store, std::string_view task_id) {
  return store.conn.query_value<std::string>("SELECT title FROM tasks WHERE id = ?1", {task_id});
}

bool is_bad_piece(std::string_view piece) {
  // The explicit length 2 keeps the NUL in the searched set; without it the literal would end
  // after the colon.
  return piece.empty() || piece == "." || piece == ".." ||
         piece.find_first_of(std::string_view(":\0", 2)) != std::string_view::npos;
}

}  // namespace

// A database path with no folder part, such as "tasks.db", gives "./files".
fs::path files_dir(const fs::path& db_path) {
  const auto folder = folder_part(db_path);
  if (!folder || folder->empty()) return fs::path(".") / "files";
  return *folder / "files";
}

// The copies are finished before the transaction begins, so a failed copy leaves the task without
// new rows.
Result<std::vector<std::string>> attach_files(Store& store, const fs::path& files_folder,
                                              std::string_view task_id,
                                              std::span<const fs::path> sources) {
  if (sources.empty()) return std::vector<std::string>{};
  const LocalDateTime at = BRINDO_TRY(attach_time(store, task_id));
  const auto files = BRINDO_TRY(copy_attachments(files_folder, sources, at));
  return record_attachments(store, task_id, files);
}

Result<LocalDateTime> attach_time(Store& store, std::string_view task_id) {
  // The title is dropped; the query runs for its error alone, so a failing lookup stops the attach
  // before any file is copied.
  BRINDO_TRY(task_title(store, task_id));
  return utc_ms_to_local(store.now_ms());
}

// Works in two passes: all names are built and checked before the first copy, so a refused third
// name means that the first two files were not copied either. The result keeps the order of
// `sources`.
Result<std::vector<CopiedAttachment>> copy_attachments(const fs::path& files_folder,
                                                       std::span<const fs::path> sources,
                                                       const LocalDateTime& at) {
  std::vector<std::string> names;
  names.reserve(sources.size());
  for (const fs::path& source : sources) {
    // A NUL anywhere would have the system open another path than the one given.
    if (source.native().find('\0') != std::string::npos)
      return fail(std::string(kNameHoldsNul), ErrorKind::kRefusedInput);
    names.push_back(attachment_display_name(source_file_name(source), at));
    BRINDO_TRY(check_attachment_name(names.back()));
  }
  std::vector<CopiedAttachment> files;
  files.reserve(sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i)
    files.push_back(BRINDO_TRY(copy_one(files_folder, sources[i], std::move(names[i]))));
  return files;
}

// All rows share one transaction and one label, so the batch is a single change in the history.
// The ids come back in the order of `files`.
Result<std::vector<std::string>> record_attachments(Store& store, std::string_view task_id,
                                                    std::span<const CopiedAttachment> files) {
  // Leaves before a transaction begins, so an empty batch adds no change.
  if (files.empty()) return std::vector<std::string>{};
  const std::string title = BRINDO_TRY(task_title(store, task_id));
  auto txn = BRINDO_TRY(begin_txn(store, attach_label(files, title), TxnKind::Do));
  std::vector<std::string> ids;
  ids.reserve(files.size());
  for (const CopiedAttachment& file : files) {
    ids.push_back(BRINDO_TRY(insert_row(txn, EntityKind::Attachment,
                                        {{"task_id", std::string(task_id)},
                                         {"name", file.name},
                                         {"path", file.path},
                                         {"size", static_cast<std::int64_t>(file.size)}})));
  }
  BRINDO_TRY(commit_txn(std::move(txn)));
  return ids;
}

// Only marks the row as deleted; the row and the copy on disk are not removed here.
Status delete_attachment(Store& store, std::string_view attachment_id) {
  const auto name = BRINDO_TRY(store.conn.query_value<std::string>(
      "SELECT name FROM attachments WHERE id = ?1", {attachment_id}));
  auto txn = BRINDO_TRY(
      begin_txn(store, "Remove \"" + shorten_attachment_title(name) + "\"", TxnKind::Do));
  BRINDO_TRY(set_field(txn, EntityKind::Attachment, attachment_id, "deleted", 1));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return {};
}

// Unlike attachment_path, this passes over rows marked as deleted.
Result<AttachmentNameSize> live_attachment_name_size(Store& store, std::string_view attachment_id) {
  return store.conn.query_row("SELECT name, size FROM attachments WHERE id = ?1 AND deleted = 0",
                              {attachment_id},
                              [](const Statement& s) -> Result<AttachmentNameSize> {
                                return AttachmentNameSize{BRINDO_TRY(s.get<std::string>(0)),
                                                          BRINDO_TRY(s.get<std::int64_t>(1))};
                              });
}

Result<fs::path> attachment_path(Store& store, const fs::path& files_folder,
                                 std::string_view attachment_id) {
  const auto stored = BRINDO_TRY(store.conn.query_value<std::string>(
      "SELECT path FROM attachments WHERE id = ?1", {attachment_id}));
  return resolve_stored_path(files_folder, stored);
}

// Opens the file one path component at a time, each relative to the folder opened before it, so
// that no symbolic link below the attachments folder is followed. On success the caller owns the
// descriptor and must close it.
Result<int> open_attachment_file(const fs::path& files_folder, const fs::path& full) {
  const fs::path rel = full.lexically_normal().lexically_relative(files_folder.lexically_normal());
  // The relative path is "." when `full` is the attachments folder itself, and begins with ".."
  // when it lies outside.
  if (rel.empty() || rel.is_absolute() || *rel.begin() == ".." || *rel.begin() == ".")
    return fail("bad file path", ErrorKind::kRefusedInput);
  auto failure = [](int err) {
    // These say that the path is of the wrong kind: a symbolic link, a non-folder in the middle,
    // or something like a socket at the end. Other errors, such as a missing file, keep the
    // system's own message.
    if (err == ELOOP || err == ENOTDIR || err == ENXIO)
      return fail("bad file path", ErrorKind::kRefusedInput);
    return fail_errno(err);
  };
  // Opened without O_NOFOLLOW, so the attachments folder itself may be a symbolic link.
  int dir = ::open(files_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return failure(errno);
  std::vector<fs::path> pieces(rel.begin(), rel.end());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const bool last = i + 1 == pieces.size();
    // Without O_NONBLOCK, opening a FIFO would hang until a writer came; it is opened at once and
    // then refused below as not a regular file.
    const int flags = last ? O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY
                           : O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const int next = ::openat(dir, pieces[i].c_str(), flags);
    // Saved at once, because close may overwrite errno.
    const int err = errno;
    ::close(dir);
    if (next < 0) return failure(err);
    dir = next;
  }
  struct stat st {};
  // Looks at the open descriptor and not the path, so the file checked is the very one returned.
  if (::fstat(dir, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(dir);
    return fail("bad file path", ErrorKind::kRefusedInput);
  }
  return dir;
}

// Splits at both slashes, so "ab/c.png" and "ab\c.png" give the same path. An empty piece is
// refused, which rules out an empty text, a leading or trailing slash and a doubled one.
Result<fs::path> resolve_stored_path(const fs::path& files_folder, std::string_view stored_path) {
  fs::path full = files_folder;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = stored_path.find_first_of("/\\", start);
    // For the last piece `end` is npos, and substr cuts the oversized length down to the rest of
    // the text.
    const std::string_view piece = stored_path.substr(start, end - start);
    if (is_bad_piece(piece)) return fail("bad file path", ErrorKind::kRefusedInput);
    full /= fs::path(std::string(piece));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // Belt and braces: the joined path must still lie inside the attachments folder.
  const fs::path base = files_folder.lexically_normal();
  const fs::path rel = full.lexically_normal().lexically_relative(base);
  if (rel.empty() || rel.is_absolute() || *rel.begin() == "..")
    return fail("bad file path", ErrorKind::kRefusedInput);
  return full;
}

}  // namespace brindo
