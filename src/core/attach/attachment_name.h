#pragma once
// The names an attached file gets: the name shown in the task (pasted pictures and screenshots
// get a readable, time-stamped one), the name of the copy on disk, and the short form of a
// task title inside an attachment's undo label.

#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/time/date_time.h"

namespace brindo {

// The most characters of a title an attachment label shows before "...".
inline constexpr std::size_t kAttachLabelTitleLength = 40;

// The name shown for a file named `file_name` attached at local time `at`. The stem is the part
// before the last "." (the whole name when there is no "." or the only one is the first
// character); trimmed of white space, a stem equal to "image", "photo", "picture" or
// "screenshot" (ASCII case ignored) gives that word capitalised, a blank, the time as
// "YYYY-MM-DD HH.MM.SS" and the extension unchanged ("Screenshot 2025-03-01 14.05.09.png").
// Any other name comes back unchanged.
std::string attachment_display_name(std::string_view file_name, const LocalDateTime& at);

// The name under which the copy of a file shown as `display_name` is written. The same text,
// except that "\" and ":" become "_": a stored path is split at backslashes and refuses colons
// (attachment_path), so a name holding them (possible on this system) would not be found again.
std::string attachment_file_name(std::string_view display_name);

// The refusals of a name no file in the attachments folder can carry.
inline constexpr std::string_view kNameHoldsNul =
    "A file name cannot hold a NUL character: rename the file and add it again.";
inline constexpr std::string_view kNameTooLong =
    "This file's name is longer than 255 bytes, more than a file name can hold here: rename the "
    "file and add it again.";

// Whether a file may be attached under `name` (the last component of its path, or the name the
// page sent): a NUL would cut the name short on the disk, so the copy would be written under
// another name than the one recorded, and a name longer than a file name can be (255 bytes,
// after attachment_file_name) cannot be written at all. Fails with kNameHoldsNul or
// kNameTooLong (kind refused input).
[[nodiscard]] Status check_attachment_name(std::string_view name);

// A text as an attachment label shows it: more than 40 code points become the first 40
// followed by "..."; shorter texts, white space included, stay as they are. Ill-formed UTF-8 is
// replaced first.
std::string shorten_attachment_title(std::string_view text);

}  // namespace brindo
