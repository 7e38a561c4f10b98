#pragma once
// The Microsoft To Do export folder: one JSON file per list ("list_*.json"), read whole before
// anything is written, then imported through the import writer under the source "mstodo".
// Lists read online from Microsoft Graph share that source, so either road skips what the
// other brought in.

#include <cstddef>
#include <filesystem>
#include <stop_token>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/store/store.h"
#include "imports/list_rule.h"
#include "imports/source_list.h"

namespace brindo {

inline constexpr std::string_view kMsTodoImportLabel = "Import from Microsoft To Do";
// The most bytes one list file is read to; a larger one ends the reading like an unreadable one.
inline constexpr std::size_t kMaxListFileBytes = std::size_t{64} << 20;

// True for a name that is valid UTF-8, starts with "list_" and ends with ".json" (case
// matters).
bool is_list_file(std::string_view name);

// The paths of the folder's own entries that is_list_file accepts, in listing order; entries
// the listing cannot read are passed over. Fails with "reading <folder>" over the system's
// error when the folder cannot be listed.
[[nodiscard]] Result<std::vector<std::filesystem::path>> list_files(
    const std::filesystem::path& folder);

// One SourceList per list file, in byte order of the paths. A list is named by
// "list"."displayName" (unchanged) or "Untitled"; its tasks are "tasks" as a list. Leading
// byte order marks are passed over. Each file is opened without waiting and read only when it
// is a regular file of at most kMaxListFileBytes (a FIFO or a link to a device is never read).
// The first failure ends the reading: "reading <file>" over the system's error (a file that
// cannot be read, is not valid UTF-8, is too large or is not a regular file), or "parsing
// <file>" over the JSON reader's. Touches no store: callers read before taking the store lock.
[[nodiscard]] Result<std::vector<SourceList>> read_mstodo_folder(
    const std::filesystem::path& folder);

// Reads the folder, then imports it; the store is not touched when the reading fails.
[[nodiscard]] Result<ImportReport> import_mstodo_folder(Store& store,
                                                        const std::filesystem::path& folder,
                                                        const ListRules& rules);

// Imports lists already read (from Microsoft Graph, or a folder); a stop requested on `stop`
// ends it as import_lists says.
[[nodiscard]] Result<ImportReport> import_mstodo_lists(Store& store,
                                                       const std::vector<SourceList>& lists,
                                                       const ListRules& rules,
                                                       std::stop_token stop = {});

}  // namespace brindo
