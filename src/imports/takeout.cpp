/*
 * Turns a picked Google export into lists: Base64 is decoded, a zip is reduced to its best
 * matching entry, and the resulting text is cleaned, parsed and read as Google Tasks JSON. Plain
 * JSON skips the zip step and joins the same path.
 */
#include "imports/takeout.h"

#include "core/base/json.h"
#include "core/base/text.h"
#include "imports/base64_file.h"
#include "imports/google_tasks.h"
#include "imports/zip_entry.h"

namespace brindo {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Ranks entries for read_zip_entry, where 0 means unwanted: "Takeout/Tasks/Tasks.json" scores 2,
// "My tasks.json" scores 1.
int tasks_entry_preference(std::string_view name) {
  const std::string lower = lowercase_unicode(name);
  if (lower == "tasks.json" || lower.ends_with("/tasks.json")) return 2;
  if (lower.ends_with(".json") && lower.contains("tasks")) return 1;
  return 0;
}

Result<std::vector<SourceList>> read_tasks_text(std::string_view bytes) {
  // Invalid bytes are replaced here, not refused. `rest` points into `text`, so `text` must
  // outlive the parsing.
  const std::string text = sanitize_utf8(bytes);
  std::string_view rest = text;
  while (rest.starts_with(kByteOrderMark)) rest.remove_prefix(kByteOrderMark.size());
  auto value = parse_json(rest);
  if (!value)
    return fail(Error::wrap(std::string(kNotGoogleTasksExport), std::move(value).error()));
  return read_google_tasks_json(*value);
}

}  // namespace

Result<std::vector<SourceList>> read_google_takeout(std::string_view base64_text) {
  const std::string trimmed(trim_white_space(sanitize_utf8(base64_text)));
  auto bytes = decode_base64_strict(trimmed);
  if (!bytes) return fail("could not read the file: " + bytes.error().message());
  return read_tasks_zip(*bytes);
}

Result<std::vector<SourceList>> read_tasks_zip(std::string_view data) {
  // Two bytes are enough to decide, since no JSON text starts with "PK".
  if (!data.starts_with("PK")) return read_tasks_text(data);
  const auto entry = BRINDO_TRY(read_zip_entry(data, tasks_entry_preference));
  if (!entry.found) return fail(std::string(kNoTasksJsonInZip));
  return read_tasks_text(entry.content);
}

}  // namespace brindo
