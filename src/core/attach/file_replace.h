#pragma once
// Replacing a file so that readers see either the old content or the whole new one: the new
// bytes go to a temporary file in the same folder, are flushed to disk and renamed over the
// target, and the folder is flushed. A failure removes the temporary file and leaves the
// target as it was.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "core/base/error.h"

namespace brindo {

// Writes `bytes` as `target`, with permission bits `mode` when given (else those the process's
// umask gives a new file). Fails with the system's error text and the path it concerns.
[[nodiscard]] Status replace_file(const std::filesystem::path& target, std::string_view bytes,
                                  std::optional<mode_t> mode);

// A new file, open for writing and readable by its owner only, under a hidden random name in
// `target`'s folder, ready to take `target`'s place with replace_file_with: its descriptor
// (the caller closes it) and its path. Fails with the system's error text and the folder.
[[nodiscard]] Result<std::pair<int, std::filesystem::path>> create_file_beside(
    const std::filesystem::path& target);

// Puts the file `source`, which must lie in `target`'s folder, in place of `target`: gives it
// permission bits `mode`, flushes it to the disk, renames it over `target` and flushes the
// folder. Nothing is copied. Fails with the system's error text and the path; a failure leaves
// `target` as it was.
[[nodiscard]] Status replace_file_with(const std::filesystem::path& target,
                                       const std::filesystem::path& source, mode_t mode);

// "<system error text> (<path>)" for the current errno-style code.
std::string file_error_text(int error_number, const std::filesystem::path& path);

}  // namespace brindo
