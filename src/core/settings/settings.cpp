/*
 * Turns the bytes of settings.json into Settings. read_settings loads the file and hands it to
 * parse_settings, which checks the encoding, strips byte order marks, builds a JSON tree and
 * passes its root to decode_settings. The decoders below that each fill one field and return the
 * first error, which travels up unchanged until read_settings swaps it for default settings.
 */
#include "core/settings/settings.h"

#include <string>

#include "core/base/json_decode.h"
#include "core/base/json_reader.h"
#include "core/base/regular_file.h"
#include "core/base/text.h"

namespace brindo {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

Result<std::filesystem::path> decode_path(const JsonNode& node) {
  return std::filesystem::path(BRINDO_TRY(decode_string(node)));
}

// A path text, or null for "not set".
Status read_optional_path(const JsonNode& node, std::optional<std::filesystem::path>& out) {
  if (node.type == JsonNode::Type::Null) {
    out.reset();
    return {};
  }
  out = BRINDO_TRY(decode_path(node));
  return {};
}

// A non-negative integer, or null for "not set".
Status read_optional_count(const JsonNode& node, std::optional<std::uint64_t>& out) {
  if (node.type == JsonNode::Type::Null) {
    out.reset();
    return {};
  }
  out = BRINDO_TRY(decode_u64(node));
  return {};
}

// A plain path text, else an object with both "path" and "keep". An array never stands in for
// the object.
Result<BackupDir> decode_backup_dir(const JsonNode& node) {
  // A plain path leaves `keep` unset, so backup_folders can tell "use the default" from an
  // explicit number.
  if (node.type == JsonNode::Type::String) return BackupDir{node.text, std::nullopt};
  if (node.type != JsonNode::Type::Object)
    return fail(
        json_custom_error(node, "data did not match any variant of untagged enum BackupDir"));
  BackupDir dir;
  BRINDO_TRY(decode_struct(node, "struct Keep",
                           {{"path", true,
                             [&](const JsonNode& v) -> Status {
                               dir.path = BRINDO_TRY(decode_path(v));
                               return {};
                             }},
                            {"keep", true, [&](const JsonNode& v) -> Status {
                               // Goes straight to decode_u64, without the null case that
                               // read_optional_count has for `keep_backups`; a folder that should
                               // use the default count is written as a plain path.
                               dir.keep = BRINDO_TRY(decode_u64(v));
                               return {};
                             }}}));
  return dir;
}

Status read_backup_dirs(const JsonNode& node, std::vector<BackupDir>& out) {
  // null is refused here, unlike for the other two settings; an empty array is how a file says "no
  // folders of its own".
  if (node.type != JsonNode::Type::Array) return fail(json_invalid_type(node, "a sequence"));
  out.clear();
  // One element that does not decode fails the whole list, and with it the whole file.
  for (const JsonNode& item : node.items) out.push_back(BRINDO_TRY(decode_backup_dir(item)));
  return {};
}

Result<Settings> decode_settings(const JsonNode& node) {
  Settings s;
  // The settings may also come as an array, read by position: database, backup folders, count, as
  // in ["/d/x.db", [], 10]. All three places must be there, so a two-element array fails with
  // "invalid length 2"; null in the first or last place means not set.
  if (node.type == JsonNode::Type::Array) {
    if (node.items.size() != 3)
      return fail(json_custom_error(node, "invalid length " + std::to_string(node.items.size()) +
                                              ", expected struct Settings with 3 elements"));
    BRINDO_TRY(read_optional_path(node.items[0], s.db));
    BRINDO_TRY(read_backup_dirs(node.items[1], s.backup_dirs));
    BRINDO_TRY(read_optional_count(node.items[2], s.keep_backups));
    return s;
  }
  BRINDO_TRY(decode_struct(
      node, "struct Settings",
      {{"db", false, [&](const JsonNode& v) { return read_optional_path(v, s.db); }},
       {"backup_dirs", false, [&](const JsonNode& v) { return read_backup_dirs(v, s.backup_dirs); }},
       {"keep_backups", false,
        [&](const JsonNode& v) { return read_optional_count(v, s.keep_backups); }}}));
  return s;
}

}  // namespace

Result<Settings> parse_settings(std::string_view bytes) {
  // Checked over all the bytes before any are removed; a byte order mark is itself valid UTF-8, so
  // it does not fail here.
  if (!is_valid_utf8(bytes)) return fail("stream did not contain valid UTF-8");
  while (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  const JsonNode root = BRINDO_TRY(read_json(bytes));
  return decode_settings(root);
}

Settings read_settings(const std::filesystem::path& data_folder) {
  const auto bytes = read_regular_file(data_folder / "settings.json", kMaxSettingsBytes);
  // A file that cannot be read, as on a first start without one, gives the defaults and no error.
  if (!bytes) return {};
  auto parsed = parse_settings(*bytes);
  // The parse error is dropped here, so callers cannot tell a broken file from an absent one;
  // those that need the reason call parse_settings.
  return parsed ? std::move(*parsed) : Settings{};
}

}  // namespace brindo
