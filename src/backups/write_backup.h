#pragma once
// One snapshot of the database into a file.

#include <filesystem>

#include "core/base/error.h"
#include "core/store/store.h"

namespace brindo {

// Writes a complete copy of the database behind `store` to `destination` with "VACUUM INTO",
// which reads in one transaction and so gives a consistent copy while other connections write.
// Runs on the store's own connection, outside every transaction; meant for a connection opened
// for the purpose. Missing folders above `destination` are created. The copy is written to
// partial_path(destination) first (a leftover of an earlier attempt is replaced) and renamed
// when whole. The file is readable and writable by its owner only: it holds the sync secret.
//
// Errors: "creating <folder>" over the system's error when a folder cannot be made; "backing up
// to <partial path>" over the database's (or the system's) error when the copy fails; the
// system's error alone when the rename fails (the partial file stays). The database is never
// changed.
[[nodiscard]] Status write_backup(Store& store, const std::filesystem::path& destination);

}  // namespace brindo
