#pragma once
// Files attached to tasks. Attaching copies each file into the attachments folder beside the
// database, into a folder of its own named by a new UUID, and records an `attachments` row
// through the change log (undoable, synced like every record). Removing only marks the row
// deleted: the file stays on disk, so undoing the removal finds it again.
//
// A row's `path` is the UUID folder's name, "/", and the copied file's name, relative to the
// attachments folder. It does not name the task, so moving an attachment to another task only
// changes `task_id`.
//
// The operations on a Store run on its connection while the caller holds the store lock;
// attach_files copies the files while that lock is held, copy_attachments without it.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/store/store.h"
#include "core/time/date_time.h"

namespace brindo {

// The attachments folder of the database at `db_path`: "files" in the folder holding it ("."
// when the path names no folder). Pure path arithmetic.
std::filesystem::path files_dir(const std::filesystem::path& db_path);

// Attaches copies of `sources` to the task `task_id`; gives the new attachment ids in source
// order. An empty list gives an empty list and touches nothing. The task's title is read
// first (a missing task fails with "Query returned no rows" before anything is copied; a
// deleted task is accepted). Then the sources' names are checked (check_attachment_name: a
// path holding a NUL, or a name too long for a file, fails before anything is copied), and
// each file, in order, is copied into a new UUID folder under `files_folder`: the row's `name`
// is attachment_display_name of the path's last component at the store's local time now
// ("file" when the path has none), the copy is written under attachment_file_name of it, and
// `path` is the folder's UUID, "/", that file name. A failure fails with the context "creating
// <folder>" or "copying <source>" over the system's message or the refusal of a file the disk
// cannot take (copy_file_via: a file whose stated size does not fit is refused before its folder
// is made); copies made before it stay and no row is written. Finally one "do" transaction
// inserts a row per file (task_id, name, path, size), labelled `Attach "<name>" to "<title>"`
// for one file or `Attach <n> files to "<title>"` (title shortened to 40 characters plus
// "..."). Store errors roll it back.
//
// The same in three steps, for a caller that copies without holding the store lock:
// attach_time under the lock, copy_attachments without it, record_attachments under it again.
[[nodiscard]] Result<std::vector<std::string>> attach_files(
    Store& store, const std::filesystem::path& files_folder, std::string_view task_id,
    std::span<const std::filesystem::path> sources);

// A file copied into the attachments folder, waiting for its row.
struct CopiedAttachment {
  std::string name;  // the display name
  std::string path;  // relative to the attachments folder
  std::uint64_t size = 0;
};

// The local time now by the store's clock, for the display names; fails with "Query returned
// no rows" when `task_id` names no task (deleted tasks included).
[[nodiscard]] Result<LocalDateTime> attach_time(Store& store, std::string_view task_id);

// Checks every source's name, then copies each source as attach_files does, with display names
// made at local time `at`. Touches no store. Each source is opened without waiting and copied
// only when it is a regular file: a FIFO or a device fails with "copying <source>" over "not a
// regular file".
[[nodiscard]] Result<std::vector<CopiedAttachment>> copy_attachments(
    const std::filesystem::path& files_folder, std::span<const std::filesystem::path> sources,
    const LocalDateTime& at);

// Writes the rows of copied files in one "do" transaction labelled as attach_files says; the
// task's title is read again (a task gone since fails with "Query returned no rows", the copies
// staying unreferenced). No files: an empty list and nothing written.
[[nodiscard]] Result<std::vector<std::string>> record_attachments(
    Store& store, std::string_view task_id, std::span<const CopiedAttachment> files);

// Marks the attachment deleted in one "do" transaction labelled `Remove "<name>"` (name
// shortened like a title). A missing attachment fails with "Query returned no rows"; one
// already removed writes nothing and leaves no undo step. The file is not touched.
[[nodiscard]] Status delete_attachment(Store& store, std::string_view attachment_id);

// A live attachment's display name and recorded size in bytes.
struct AttachmentNameSize {
  std::string name;
  std::int64_t size = 0;
};

// The name and size of the attachment `attachment_id`; a missing or removed one fails with
// "Query returned no rows".
[[nodiscard]] Result<AttachmentNameSize> live_attachment_name_size(Store& store,
                                                                   std::string_view attachment_id);

// The full path of the attachment's file: `files_folder` joined with the pieces of the stored
// path split at "/" and "\". A removed attachment still resolves. Stored paths arrive by sync
// from other devices, so a path that could leave the attachments folder fails with "bad file
// path": a piece that is empty, "." or "..", or holds ":" or a NUL (absolute paths and drive
// names included). A missing row fails with "Query returned no rows", a path that is not text
// with the SQL layer's column-type error. Touches neither the file nor the folder.
[[nodiscard]] Result<std::filesystem::path> attachment_path(
    Store& store, const std::filesystem::path& files_folder, std::string_view attachment_id);

// Opens the attachment file `full` (a path from attachment_path or resolve_stored_path) for
// reading and gives its descriptor, which the caller closes. Every folder below `files_folder`
// and the file itself are opened without following a symbolic link, the file without waiting
// (a FIFO never blocks), and the opened file must be a regular file: a link, a FIFO, a device or
// a path outside `files_folder` fails with "bad file path"; a missing file with the system's
// message.
[[nodiscard]] Result<int> open_attachment_file(const std::filesystem::path& files_folder,
                                               const std::filesystem::path& full);

// The same check and joining for a stored path already read.
[[nodiscard]] Result<std::filesystem::path> resolve_stored_path(
    const std::filesystem::path& files_folder, std::string_view stored_path);

}  // namespace brindo
