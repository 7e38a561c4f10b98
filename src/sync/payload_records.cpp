/*
 * Turns attachment files, invites and change batches into JSON payloads and reads them back. The
 * file and invite readers share one path: the payload is parsed into a tree, then the text_field
 * decoders copy the named members into a local record. A change batch goes through the store's own
 * reader and writer, and is_change_batch tells the caller which reader a pulled payload needs.
 */
#include "sync/payload_records.h"

#include "core/base/json_decode.h"
#include "core/base/json_reader.h"
#include "core/base/text.h"

namespace brindo {
namespace {

// The decoder keeps a reference to `out`, so the record it fills must outlive the decoding.
JsonField text_field(std::string_view name, std::string& out) {
  return {name, true, [&out](const JsonNode& node) -> Status {
            out = BRINDO_TRY(decode_string(node));
            return {};
          }};
}

// A whole payload holding one record of text members.
Status read_record(std::span<const std::uint8_t> payload, std::string_view name,
                   std::initializer_list<JsonField> fields) {
  const JsonNode root = BRINDO_TRY(read_json(as_text(payload)));
  return decode_struct(root, name, fields);
}

}  // namespace

std::string change_batch_json(std::span<const RemoteChange> changes) {
  return write_remote_changes(std::vector<RemoteChange>(changes.begin(), changes.end()));
}

Bytes serialize_file_blob(const FileBlob& blob) {
  Json out = Json::object();
  out["file"] = blob.file;
  out["path"] = blob.path;
  out["data"] = blob.data;
  return to_bytes(json_compact(out));
}

Bytes serialize_invite_info(const InviteInfo& info) {
  Json out = Json::object();
  out["k"] = info.k;
  out["url"] = info.url;
  out["project"] = info.project;
  // Cleaned before the cut, so that the 200 are counted over well-formed text.
  out["title"] = std::string(take_code_points(sanitize_utf8(info.title), 200));
  out["from"] = std::string(take_code_points(sanitize_utf8(info.from), 100));
  return to_bytes(json_compact(out));
}

Result<std::vector<RemoteChange>> read_change_batch(std::span<const std::uint8_t> payload) {
  return read_remote_changes(as_text(payload));
}

Result<FileBlob> read_file_blob(std::span<const std::uint8_t> payload) {
  FileBlob blob;
  // A failure returns from here, so a blob with some members already filled never reaches the
  // caller.
  BRINDO_TRY(read_record(payload, "struct FileBlob",
                         {text_field("file", blob.file), text_field("path", blob.path),
                          text_field("data", blob.data)}));
  return blob;
}

Result<InviteInfo> read_invite_info(std::span<const std::uint8_t> payload) {
  InviteInfo info;
  BRINDO_TRY(read_record(
      payload, "struct InviteInfo",
      {text_field("k", info.k), text_field("url", info.url), text_field("project", info.project),
       text_field("title", info.title), text_field("from", info.from)}));
  return info;
}

bool is_change_batch(std::span<const std::uint8_t> payload) {
  // The first byte alone decides: a batch with a space before its "[" would be read as a file.
  return !payload.empty() && payload[0] == '[';
}

}  // namespace brindo
