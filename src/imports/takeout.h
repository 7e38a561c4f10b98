#pragma once
// The first step of the Google Tasks import: the file the user picked (Google Takeout's zip, or
// the Tasks.json taken out of it), handed over as Base64 text, becomes the export's lists.
// Pure: nothing is kept between calls and nothing is written.

#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "imports/source_list.h"

namespace brindo {

inline constexpr std::string_view kNoTasksJsonInZip =
    "There is no Tasks.json in this zip. Make a new export at takeout.google.com and pick Tasks.";

// Trims the text, decodes it (strict Base64; a fault gives "could not read the file: " and the
// fault) and reads the bytes with read_tasks_zip.
[[nodiscard]] Result<std::vector<SourceList>> read_google_takeout(std::string_view base64_text);

// Bytes that start with "PK" are a zip: its "tasks.json" entry (in any folder, any letter case;
// failing that, a ".json" entry with "tasks" in its name) is unpacked. Other bytes are the
// Tasks.json text itself. The text (invalid UTF-8 replaced, leading byte order marks passed
// over) must be one JSON value, read by read_google_tasks_json. Errors are sentences for the
// user (see zip_entry.h, kNoTasksJsonInZip and kNotGoogleTasksExport, the latter with the JSON
// reader's error beneath it).
[[nodiscard]] Result<std::vector<SourceList>> read_tasks_zip(std::string_view data);

}  // namespace brindo
