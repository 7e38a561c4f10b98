#pragma once
// Copying one attachment file. The copy is written under a temporary name in a scratch folder,
// synced to the disk, renamed into place once complete and its folder synced, so a reader of
// the target folder never sees half a file and a row committed afterwards never points at a
// file a power cut could take away: the backup mirror (files_mirror.h) passes over files still
// being copied because their temporary names lie directly in the attachments folder, where it never
// looks.
//
// Attachments are the user's own documents: copies are created readable and writable by the
// owner only (0600), whatever the source's mode, and folders made for them are owner-only (0700).

#include <cstdint>
#include <filesystem>

#include "core/base/error.h"

namespace brindo {

// Copies the regular file `source` (symbolic links followed; opened without waiting, so a FIFO
// never blocks) to `target`, using a temporary file in `scratch_dir`, which must exist and hold
// `target`'s folder, which must exist too. The folders from `scratch_dir` down to the target's
// are opened without following a link (open_folder_beneath), so a link planted among them fails
// the copy instead of taking it elsewhere. An existing `target` is replaced. Gives the number
// of bytes copied.
//
// The copy never takes the disk's last free space (copy_room.h): a file whose size does not
// fit is refused before a byte is written; the copy stops at the size the file had when it was
// opened (a file that grows meanwhile is not followed); a file that states no size (/proc) is
// read up to the room and refused when it holds more.
//
// Fails with the system's message ("No such file or directory", "No space left on device",
// ...), with "not a regular file", or with the "not enough free space: ..." refusal; on
// failure the temporary file is removed and `target` is untouched (a failure to sync
// `target`'s folder comes after the rename, with `target` in place).
[[nodiscard]] Result<std::uint64_t> copy_file_via(const std::filesystem::path& source,
                                                  const std::filesystem::path& target,
                                                  const std::filesystem::path& scratch_dir);

// Creates `folder` and any missing folders above it, each new one with mode 0700 (existing ones
// are left as they are). Fails with the system's message.
[[nodiscard]] Status create_private_folders(const std::filesystem::path& folder);

}  // namespace brindo
