#include "sync/file_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <variant>

#include "core/attach/attachments.h"
#include "core/base/atomic_file.h"
#include "core/base/base64.h"
#include "core/base/regular_file.h"
#include "core/store/meta_keys.h"
#include "core/time/date_time.h"
#include "sync/envelope.h"

namespace brindo {

namespace fs = std::filesystem;

bool uploads_paused(const std::optional<std::string>& full_at, std::int64_t now_ms) {
  if (!full_at) return false;
  auto parsed = parse_reminder_time(*full_at);
  if (!parsed || !std::holds_alternative<UtcInstant>(*parsed)) return false;
  return now_ms - std::get<UtcInstant>(*parsed).ms < kFilesPauseMs;
}

namespace {

// The attachments folder a candidate's file lies in: its full path less one component per
// piece of the stored path it was joined from.
fs::path files_folder_of(const UploadCandidate& candidate) {
  fs::path folder = candidate.full_path;
  const auto pieces =
      std::ranges::count_if(candidate.path, [](char c) { return c == '/' || c == '\\'; }) + 1;
  for (std::ptrdiff_t i = 0; i < pieces; ++i) folder = folder.parent_path();
  return folder;
}

// True when the regular file `name` in the folder `folder` holds exactly `bytes`.
bool holds_bytes(const OpenFolder& folder, const std::string& name,
                 std::span<const std::uint8_t> bytes) {
  const int fd = ::openat(folder.fd(), name.c_str(),
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  auto file = RegularFile::adopt(fd);
  if (!file || file->size() != bytes.size()) return false;
  auto data = read_capped(*file, bytes.size());
  return data &&
         std::equal(data->begin(), data->end(), bytes.begin(), bytes.end(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// Writes a received file durably and owner-only, like every attachment, through a temporary
// file of its own beside it; its missing folders are made on the way. Nothing is written
// through a link planted under the attachments folder.
Status write_pulled_bytes(const fs::path& folder, const fs::path& target,
                          std::span<const std::uint8_t> bytes) {
  return write_file_atomically(
      target, bytes, {.mode = 0600, .durable = true, .beneath = folder, .make_folders = true});
}

bool is_bad_piece(std::string_view piece) {
  return piece.empty() || piece == "." || piece == ".." ||
         piece.find_first_of(std::string_view(":\0", 2)) != std::string_view::npos;
}

}  // namespace

std::string upload_mark(std::int64_t seq) { return seq > 0 ? std::to_string(seq) : "1"; }

Result<FileSent> send_attachment_file(const UploadCandidate& candidate, const SyncKey& key,
                                      const FilePush& push) {
  // Only a regular file inside the attachments folder, reached without following a link; anything
  // else is passed over like a file not on this device.
  auto fd = open_attachment_file(files_folder_of(candidate), candidate.full_path);
  if (!fd) return FileSent{FileSendOutcome::Missing, {}};
  auto opened = RegularFile::adopt(*fd);
  if (!opened) return FileSent{FileSendOutcome::Missing, {}};
  if (opened->size() > kMaxFileBytes) return FileSent{FileSendOutcome::OverLimit, {}};
  // A file that grew past the limit since it was opened is over it too.
  auto read = read_capped(*opened, kMaxFileBytes);
  if (!read && read.error().kind() == ErrorKind::kRefusedInput)
    return FileSent{FileSendOutcome::OverLimit, {}};
  const std::string data = BRINDO_TRY(std::move(read));
  const FileBlob blob{
      candidate.id, candidate.path,
      base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()))};
  const Bytes sealed = BRINDO_TRY(seal_envelope(key, serialize_file_blob(blob)));
  return push(sealed);
}

Result<std::vector<std::pair<std::string, std::string>>> attachments_with_files(Store& store) {
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "SELECT id, path FROM attachments WHERE deleted = 0 AND path IS NOT NULL"));
  return query_rows(
      *stmt, {}, [](const Statement& s) -> Result<std::pair<std::string, std::string>> {
        return std::pair(BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<std::string>(1)));
      });
}

Result<std::optional<std::string>> attachment_stored_path(Store& store, std::string_view id) {
  auto stmt = BRINDO_TRY(store.conn.prepare_cached("SELECT path FROM attachments WHERE id = ?1"));
  return query_row(*stmt, {id},
                   [](const Statement& s) { return s.get<std::optional<std::string>>(0); });
}

Result<std::int64_t> other_attachments_in_folder(Store& store, std::string_view id,
                                                 std::string_view prefix) {
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "SELECT COUNT(*) FROM attachments WHERE id <> ?1 AND substr(path, 1, length(?2)) = ?2"));
  return query_row(*stmt, {id, prefix}, [](const Statement& s) { return s.get<std::int64_t>(0); });
}

Result<bool> attachment_owns_path(Store& store, std::string_view id, std::string_view path) {
  auto stmt = BRINDO_TRY(
      store.conn.prepare_cached("SELECT path FROM attachments WHERE id = ?1 AND deleted = 0"));
  const auto stored = BRINDO_TRY(query_optional(
      *stmt, {id}, [](const Statement& s) { return s.get<std::optional<std::string>>(0); }));
  if (!stored || !*stored || **stored != path) return false;
  const std::size_t slash = path.find('/');
  if (slash == std::string_view::npos || slash == 0) return false;
  const std::string_view name = path.substr(slash + 1);
  if (name.empty() || name.find_first_of("/\\") != std::string_view::npos) return false;
  const std::string prefix(path.substr(0, slash + 1));
  return BRINDO_TRY(other_attachments_in_folder(store, id, prefix)) == 0;
}

Result<bool> space_file_matches(Store& store, const ActiveShare& share, std::string_view id,
                                std::string_view path) {
  // The row may have come along with its task into another shared project here before its file
  // came: the file is kept, and goes to that project's space from here.
  bool shared =
      BRINDO_TRY(project_of_row(store, share, EntityKind::Attachment, id)) == RowPlace::InProject;
  for (const ActiveShare& other : BRINDO_TRY(active_shares(store)))
    shared = shared || BRINDO_TRY(project_of_row(store, other, EntityKind::Attachment, id)) ==
                           RowPlace::InProject;
  if (!shared) return false;
  return attachment_owns_path(store, id, path);
}

Result<bool> space_file_fills_gap(Store& store, const fs::path& folder, std::string_view id,
                                  std::string_view path) {
  if (!BRINDO_TRY(attachment_owns_path(store, id, path))) return false;
  auto target = pulled_file_target(folder, path);
  if (!target) return false;
  struct stat there {};
  return ::lstat(target->c_str(), &there) != 0 && errno == ENOENT;
}

Result<fs::path> pulled_file_target(const fs::path& folder, std::string_view path) {
  fs::path target = folder;
  std::string_view rest = path;
  for (;;) {
    const std::size_t end = rest.find_first_of("/\\");
    const std::string_view piece = rest.substr(0, end);
    if (is_bad_piece(piece)) return fail(std::string(kBadPulledPath));
    target /= std::string(piece);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return target;
}

Status write_pulled_file(const fs::path& folder, const FileBlob& blob) {
  const fs::path target = BRINDO_TRY(pulled_file_target(folder, blob.path));
  const std::string name = target.filename().string();
  // What is there already is looked at without following a link, from the attachments folder
  // down: a folder or a link (at the name or in place of a folder on the way) is left alone, and
  // so is a file that holds these bytes already. A file holding anything else (cut short by a
  // power cut, say) gives way to the received one.
  auto parent = open_folder_beneath(folder, target.parent_path().lexically_relative(folder));
  if (!parent && parent.error().kind() != ErrorKind::kNotFound) return {};
  struct stat there {};
  if (parent && ::fstatat(parent->fd(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(there.st_mode)) return {};
    const auto bytes = base64_decode(blob.data);
    if (!bytes || holds_bytes(*parent, name, *bytes)) return {};
    return write_pulled_bytes(folder, target, *bytes);
  }
  const auto bytes = base64_decode(blob.data);
  if (!bytes) return fail(std::string(kBadPulledData));
  return write_pulled_bytes(folder, target, *bytes);
}

Result<std::optional<fs::path>> upload_path(Store& store, const fs::path& folder,
                                            const std::string& id, SyncReport& report) {
  auto full = attachment_path(store, folder, id);
  if (full) return std::optional<fs::path>(std::move(*full));
  if (full.error().message() == "bad file path" && full.error().cause() == nullptr) {
    report.refused_files.push_back(id);
    return std::optional<fs::path>();
  }
  return fail(std::move(full).error());
}

Result<bool> send_candidates(SharedStore& shared, std::span<const UploadCandidate> candidates,
                             const SyncKey& key, const FilePush& push, const LogKeys& log,
                             std::string_view full_key, SyncReport& report) {
  for (const UploadCandidate& candidate : candidates) {
    const FileSent sent = BRINDO_TRY(send_attachment_file(candidate, key, push));
    switch (sent.outcome) {
      case FileSendOutcome::Missing:
        break;
      case FileSendOutcome::Sent:
        ++report.files;
        [[fallthrough]];
      case FileSendOutcome::OverLimit: {
        auto store = BRINDO_TRY(lock_store(shared));
        BRINDO_TRY(meta_set(*store, log.uploads + candidate.id, upload_mark(sent.receipt.seq)));
        BRINDO_TRY(note_pushed(*store, log, sent.receipt));
        break;
      }
      case FileSendOutcome::Full: {
        {
          auto store = BRINDO_TRY(lock_store(shared));
          BRINDO_TRY(meta_set(*store, full_key, store->now_rfc3339()));
        }
        report.files_full = true;
        return false;
      }
      case FileSendOutcome::Gone:
        return false;
    }
  }
  return true;
}

Status upload_account_files(SharedStore& shared, SyncClient& client, const SyncKey& secret,
                            const fs::path& folder, SyncReport& report) {
  std::vector<UploadCandidate> candidates;
  {
    auto store = BRINDO_TRY(lock_store(shared));
    for (auto& [id, path] : BRINDO_TRY(attachments_with_files(*store))) {
      if (BRINDO_TRY(meta_get(*store, meta_key::file_up(id)))) continue;
      auto full = BRINDO_TRY(upload_path(*store, folder, id, report));
      if (full) candidates.push_back(UploadCandidate{id, std::move(path), std::move(*full)});
    }
  }
  const FilePush push = [&client](std::span<const std::uint8_t> sealed) -> Result<FileSent> {
    auto sent = with_context(push_account_file(client, sealed), "sending a file");
    if (!sent) return fail(std::move(sent).error());
    if (sent->full) return FileSent{FileSendOutcome::Full, {}};
    return FileSent{FileSendOutcome::Sent, PushReceipt{sent->seq, std::move(sent->log)}};
  };
  BRINDO_TRY(send_candidates(shared, candidates, secret, push, account_log_keys(),
                             meta_key::kFilesFullAt, report));
  return {};
}

}  // namespace brindo
