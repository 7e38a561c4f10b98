#pragma once
// The copy of the attachments folder that the backup thread keeps beside its snapshots.
// Attachment files never change once written, so a file that exists in the mirror is never
// copied again or compared.

#include <cstddef>
#include <filesystem>

#include "core/base/error.h"

namespace brindo {

// Copies into `destination` every file of every subfolder of `source` (one level: the
// attachments folder's per-file folders) that `destination` does not hold yet at the same
// relative path, creating folders as needed. Files lying directly in `source` are passed over
// (among them copies still being written into the attachments folder). A missing or
// unexaminable `source` gives 0. Listing errors and the first failed folder creation or copy
// are returned as they are (no context); what was copied before stays. Gives the number of
// files copied. Takes no lock and only reads `source`.
[[nodiscard]] Result<std::size_t> copy_new_files(const std::filesystem::path& source,
                                                 const std::filesystem::path& destination);

}  // namespace brindo
