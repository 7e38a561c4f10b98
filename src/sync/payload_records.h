#pragma once
// The records that travel sealed inside envelopes: change batches, attachment files and
// invites. Writers emit compact JSON with every member, in declared order. Readers accept the
// members in any order, pass over unknown ones, and refuse a repeated or absent member, with the
// system's JSON error form "<reason> at line L column C".

#include <span>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/store/remote_change.h"
#include "net/bytes.h"

namespace brindo {

// One attachment file, whole.
struct FileBlob {
  std::string file;  // attachment id
  std::string path;  // stored path relative to the attachments folder
  std::string data;  // the file's bytes in standard base64 with "=" padding
};

// What an invite link opens to.
struct InviteInfo {
  std::string k;        // the space key as sync-code text
  std::string url;      // the inviter's sync server base URL
  std::string project;  // the shared project's id
  std::string title;    // the project's title, at most 200 characters when written here
  std::string from;     // the inviter's display name, at most 100 characters when written here
};

// Compact JSON texts of the records.
std::string change_batch_json(std::span<const RemoteChange> changes);
Bytes serialize_file_blob(const FileBlob& blob);
// Cuts `title` to 200 and `from` to 100 characters (Unicode scalar values) before writing.
Bytes serialize_invite_info(const InviteInfo& info);

// Readers of a whole opened payload. Errors carry the reason and the position; nothing of a
// failed read is returned.
[[nodiscard]] Result<std::vector<RemoteChange>> read_change_batch(
    std::span<const std::uint8_t> payload);
[[nodiscard]] Result<FileBlob> read_file_blob(std::span<const std::uint8_t> payload);
[[nodiscard]] Result<InviteInfo> read_invite_info(std::span<const std::uint8_t> payload);

// A pulled payload is a change batch when it is not empty and its first byte is "[";
// everything else is read as a FileBlob.
bool is_change_batch(std::span<const std::uint8_t> payload);

}  // namespace brindo
