#pragma once
// Files attached to tasks. Copying files into the attachments folder, writing dropped bytes to
// a scratch file, opening and reading files happen outside the store lock: an attaching
// command looks the task up in one store step, copies, and records the rows in a second one;
// the others touch the store in one store step. A file to attach is opened without waiting
// and copied only when it is a regular file, so a FIFO or a device never holds anything up;
// a name holding a NUL or too long for a file is refused first (check_attachment_name). A file
// that is not copied fails with "copying <path>", whatever the reason beneath (missing, not a
// regular file, no space, more than the attachments' disk may take: copy_room.h), and a folder
// that cannot be made with "creating <folder>"; the reason goes to the log (command_router.h).
//   add_attachments       taskId, paths (texts)         the new attachment ids, in path order
//   add_attachment_bytes  taskId, name, bytes           [the new id]; `bytes` is Base64 text
//                         (the page's form: a third more than the file on the bridge) or an
//                         array of 0-255 (which the bridge's reader keeps as bytes, one byte a
//                         number); at most 64 MiB, else kAttachmentTooLarge before the bytes
//                         are written (text by its length); Base64 is decoded a piece at a
//                         time straight into a private scratch file (folder 0700, always new)
//                         that is removed afterwards
//   paste_picture         taskId, stem                  false: no clipboard picture here
//   open_attachment       id                            null; "The file is missing: <path>";
//                         a file that could run as a program is shown in its folder instead
//   attachment_data       id                            the file's bytes (a binary JSON
//                         value the bridge hands to the page as a byte buffer);
//                         "The file is missing: <path> (<reason>)"; more than 64 MiB:
//                         kAttachmentTooLargeToRead, having read no more than that
//   remove_attachment     id                            null; the file stays on disk
// An attachment whose stored path would leave the attachments folder is neither opened nor
// read: kAttachmentOutsideFolder.

#include <cstddef>
#include <string>
#include <string_view>

#include "commands/command_router.h"

namespace brindo {

inline constexpr std::size_t kMaxAttachmentBytes = std::size_t{64} << 20;
inline constexpr std::string_view kAttachmentTooLarge =
    "This file is larger than 64 MB, too large to drop or paste; choose it in the file dialog "
    "instead.";
inline constexpr std::string_view kAttachmentTooLargeToRead =
    "This file is larger than 64 MB, too large to hand to the page; open it instead.";
inline constexpr std::string_view kAttachmentOutsideFolder =
    "This attachment's file lies outside the attachments folder, so Brindo does not open it.";

// The scratch file's name for the name the page sent: its last component, with "\" and "/"
// both separating and a drive ("C:") or server share ("\\host\share") prefix not counting;
// "." components and trailing separators are passed over. No component, or "..", gives
// "file".
std::string scratch_file_name(std::string_view name);

void register_attachment_commands(CommandRouter& router);

}  // namespace brindo
