#pragma once
// A file's upload mark for a space (`file_up:{space}:{id}`) stands for "that space holds the
// file". It holds while the file's row stays in the space: when the row leaves the space, or
// enters it again from this device, the mark goes, so that whoever holds the file sends it
// there once more. A member who passed over the file while the row was not theirs (it stood in
// a private place, or left for a project they cannot see) gets it when the row comes back.

#include <string_view>

#include "core/base/error.h"
#include "core/store/store.h"
#include "sync/shared_rows.h"

namespace brindo {

// Forgets the upload mark for `space` of the attachment `row`, or of every attachment of the
// task `row`; other kinds have no file.
[[nodiscard]] Status rearm_file_upload(Store& store, std::string_view space, const RowKey& row);

}  // namespace brindo
