#pragma once
// Writing whole files so that they survive a power cut: attachments before any row points at
// them, and the files sync brings. A file's bytes are written under a temporary name and
// synced, the file is renamed into place, and then the folder is synced so that the new name
// itself is on the disk. Only after that may the caller commit a row that names the file: a
// committed row then never points at an empty or missing file. Its write_all also serves the
// settings file, the attachment commands and the updater's download.

#include <cstdint>
#include <filesystem>
#include <span>

#include "core/base/error.h"

namespace brindo {

// Writes all of `bytes` to `fd`, again after a short write or an interrupt; gives 0 or the
// errno of the failed write.
int write_all(int fd, std::span<const std::uint8_t> bytes);

// Syncs a folder's entries (fsync on the folder). Fails with the system's message.
[[nodiscard]] Status sync_folder(const std::filesystem::path& folder);

// Writes `bytes` to `temp` (created owner-only, or cut to nothing), syncs it, renames it to `target`
// (replacing whatever file is there) and syncs `target`'s folder. `temp` must lie in the same
// folder as `target`. Fails with the system's message; a failure leaves `target` as it was,
// and `temp` is removed.
[[nodiscard]] Status write_file_durably(const std::filesystem::path& target,
                                        const std::filesystem::path& temp,
                                        std::span<const std::uint8_t> bytes);

}  // namespace brindo
