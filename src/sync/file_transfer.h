#pragma once
// Attachment files through the sync server, one sealed FileBlob per file, beside the change
// batches (the attachment rows themselves travel as ordinary rows).
//
// Upload: every live attachment's file goes once to the account and once to the space of every
// active share whose project holds it. `meta` marks remember what went where:
//   file_up:{id}            sent to the account, over the size limit, or received from it
//   file_up:{space}:{id}    the same for one space
//   files_full_at[:{space}] when the destination last said its attachment space is full; uploads
//                           to it pause for a day after that
// Files are read only through attachment_path, which refuses a stored path that would leave the
// attachments folder; such an attachment is reported and never read or sent.
//
// Download: write_pulled_file stores a received file under the attachments folder through a
// temporary file of a new name and a rename, so nobody sees half a file under its real name, and
// syncs it to the disk before the rows that name it are committed. The folders on its way are
// opened without following a link, so whatever links are planted under the attachments folder,
// nothing is written outside it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/error.h"
#include "core/store/store.h"
#include "sync/log_memory.h"
#include "sync/payload_records.h"
#include "sync/shared_rows.h"
#include "sync/store_lock.h"
#include "sync/sync_client.h"
#include "sync/sync_key.h"
#include "sync/sync_report.h"

namespace brindo {

// Files of more bytes are never sent (and marked as if they were).
inline constexpr std::uint64_t kMaxFileBytes = 20'971'520;
// How long uploads to a destination pause after it said it is full.
inline constexpr std::int64_t kFilesPauseMs = 86'400'000;

// True while `full_at` (RFC 3339) lies less than a day before `now_ms`, or in the future. No
// value, or one that does not read as a time, pauses nothing.
bool uploads_paused(const std::optional<std::string>& full_at, std::int64_t now_ms);

// One file a run means to send, gathered under the store lock and sent after it is released.
struct UploadCandidate {
  std::string id;
  std::string path;                 // the stored relative path, as it travels in the FileBlob
  std::filesystem::path full_path;  // where the file lies on this device
};

enum class FileSendOutcome { Missing, OverLimit, Sent, Full, Gone };
struct FileSent {
  FileSendOutcome outcome = FileSendOutcome::Missing;
  PushReceipt receipt;  // Sent: what the destination's reply said
};

// Pushes one sealed FileBlob and says how the destination took it.
using FilePush = std::function<Result<FileSent>(std::span<const std::uint8_t> sealed)>;

// Sends one file: Missing when its metadata cannot be read, OverLimit past kMaxFileBytes (not
// read), else reads it whole (failure: the system's message), seals a FileBlob under `key` and
// gives `push`'s outcome or error.
[[nodiscard]] Result<FileSent> send_attachment_file(const UploadCandidate& candidate,
                                                    const SyncKey& key, const FilePush& push);

// The value of an upload mark: the seq of the blob that carried the file, so that the marks of
// files a server lost can go (log_memory.h); "1" when there is none (a file over the limit).
std::string upload_mark(std::int64_t seq);

// The live attachments that name a path: (id, path), every row read before any is used.
[[nodiscard]] Result<std::vector<std::pair<std::string, std::string>>> attachments_with_files(
    Store& store);
// An attachment's stored path, nothing when it is NULL; a missing row is the no-rows error.
[[nodiscard]] Result<std::optional<std::string>> attachment_stored_path(Store& store,
                                                                        std::string_view id);
// How many other attachment rows (deleted or not) have a path beginning with `prefix`.
[[nodiscard]] Result<std::int64_t> other_attachments_in_folder(Store& store, std::string_view id,
                                                               std::string_view prefix);

// Whether the attachment `id` is live, stores exactly `path`, that path is "folder/name" with a
// plain name, and no other attachment row uses the folder.
[[nodiscard]] Result<bool> attachment_owns_path(Store& store, std::string_view id,
                                                std::string_view path);

// Whether a file pulled from `share`'s space may be stored: the attachment is in the shared
// project (or in that of another active share, where it came along with its task) and owns
// `path` (attachment_owns_path).
[[nodiscard]] Result<bool> space_file_matches(Store& store, const ActiveShare& share,
                                              std::string_view id, std::string_view path);

// Whether a file pulled from a space fills in one this device lacks, wherever its row stands:
// the attachment owns `path` and nothing lies at that path under `folder`. Its row reached this
// device while it stood in no active share here (under a task in a project whose share ended,
// say); this device may be the only one that can take the file on to where the row goes next.
// A file already there is never replaced this way.
[[nodiscard]] Result<bool> space_file_fills_gap(Store& store, const std::filesystem::path& folder,
                                                std::string_view id, std::string_view path);

// The errors of a received file whose path would leave the attachments folder, and of one
// whose data is not base64.
inline constexpr std::string_view kBadPulledPath = "bad file path from sync";
inline constexpr std::string_view kBadPulledData = "invalid base64 in a file from sync";

// Where a received file with the stored `path` goes under `folder`. Every piece of the path
// (split at "/" and "\") must be non-empty, not "." or "..", and free of ":" (and NUL), else
// kBadPulledPath.
[[nodiscard]] Result<std::filesystem::path> pulled_file_target(const std::filesystem::path& folder,
                                                               std::string_view path);

// Stores a received file at its pulled_file_target. A folder or link already at the
// destination, or a link or file in place of one of its folders, is left alone, and so is a file
// that holds the same bytes or a blob whose data is not base64; a file holding other bytes is
// replaced. The bytes are written durably (see core/base/atomic_file.h), new folders included,
// before this returns, so the caller may then commit rows that name the file. Errors carry no
// context: kBadPulledPath, kBadPulledData, or the system's message for the folder, write or rename.
[[nodiscard]] Status write_pulled_file(const std::filesystem::path& folder, const FileBlob& blob);

// The run's account upload step (the caller has checked the pause): gathers the unmarked live
// attachments in one hold of the store and sends them one by one with the sync secret. A push error
// carries the context "sending a file"; other errors none. Refused paths go to report.refused_files.
[[nodiscard]] Status upload_account_files(SharedStore& shared, SyncClient& client,
                                          const SyncKey& secret,
                                          const std::filesystem::path& folder, SyncReport& report);

// The sending loop shared by the account and the spaces: sends `candidates` in order, marking
// each one sent or over the limit under the log's upload mark (upload_mark) and noting the
// push (note_pushed); on Full sets `full_key` to now, report.files_full and stops; on Gone
// stops. Gives whether it ran to the end.
[[nodiscard]] Result<bool> send_candidates(SharedStore& shared,
                                           std::span<const UploadCandidate> candidates,
                                           const SyncKey& key, const FilePush& push,
                                           const LogKeys& log, std::string_view full_key,
                                           SyncReport& report);

// The full path of an attachment for upload, or nothing (with the id added to
// report.refused_files) when its stored path is refused; other errors pass up.
[[nodiscard]] Result<std::optional<std::filesystem::path>> upload_path(
    Store& store, const std::filesystem::path& folder, const std::string& id, SyncReport& report);

}  // namespace brindo
