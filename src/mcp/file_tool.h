#pragma once
// The file tool: an attached file's contents as MCP content items. Pictures come back as a
// label and an image item (base64), text files as one text item, anything else, and anything
// over its kind's limit, as one sentence saying the user can open it in Brindo.

#include <cstdint>
#include <filesystem>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/store/store.h"

namespace brindo {

// The most bytes sent for a picture and for a text file.
inline constexpr std::int64_t kImageSendLimit = 4'500'000;
inline constexpr std::int64_t kTextSendLimit = 200'000;

// The content list for the attachment named by the `id` argument. Only reads; the file is
// found through attachment_path (never outside `files_dir`) and read only when its kind is
// sent and its recorded size is within the limit; a file that turns out longer on disk than
// the limit is answered as too big, never read further. Errors: "missing 'id'"; "no file with
// id <id>; get_task lists a task's files" (no live row, or the row query failed); the errors
// of attachment_path; "reading <name>: the file is not on this computer" above the system's
// reason.
[[nodiscard]] Result<Json> get_file(Store& store, const std::filesystem::path& files_dir,
                                    const Json& arguments);

// The rounded-up KB count of `size` bytes, without overflow: 0 gives 0, 1..1024 give 1.
std::int64_t kb_count(std::int64_t size);

}  // namespace brindo
