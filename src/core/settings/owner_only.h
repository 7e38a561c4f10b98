#pragma once
// Keeping the program's files to their owner: what lies in the data folder (the database, the
// attachments, backups, markers, the web view's storage) is the user's own, readable and
// writable by the user alone: folders 0700, files 0600.

#include <filesystem>
#include <string_view>

#include "core/base/error.h"

namespace brindo {

// Takes the group's and others' permission bits away from `root` and from everything beneath
// it; the owner's bits stay as they are. Links are neither followed nor changed. A missing
// `root` is not an error. Goes on past a failure and gives the first one (the system's message
// and the path).
[[nodiscard]] Status make_tree_owner_only(const std::filesystem::path& root);

// Takes the group's and others' permission bits away from the database file `db` and the files
// SQLite keeps beside it (-wal, -shm, -journal), wherever they lie; the owner's bits stay as
// they are, and the folder holding them is left alone. A link is followed (the user's database
// may be kept elsewhere through one). Missing files are not an error. Goes on past a failure
// and gives the first one (the system's message and the path).
[[nodiscard]] Status make_database_owner_only(const std::filesystem::path& db);

// Puts a file holding `bytes` at `file` (write_file_atomically, not durable), owner-only also
// when the file it replaces had other bits. Fails with the system's message.
[[nodiscard]] Status write_owner_only_file(const std::filesystem::path& file,
                                           std::string_view bytes);

}  // namespace brindo
