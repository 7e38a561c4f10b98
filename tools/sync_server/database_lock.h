#pragma once
// The one-server-per-database lock: an exclusive flock on the file "PATH-lock" beside the
// database, held for the server's whole life. A second server on the same database would
// remove the files the first has written and not yet named in a row (blob_files.h), and would
// give seqs the first gives too; so a start takes this lock before it opens anything, and fails
// when another process holds it.
//
// A lock file of its own rather than the database file: SQLite keeps POSIX locks on that file,
// which any close of another descriptor on it would drop, while a flock here touches none of
// them. The file is made when absent and never removed (removing it would let a start lock a
// new file while a running server holds the old one). Move-only; the lock goes with the object.

#include <filesystem>

#include "core/base/error.h"
#include "core/base/regular_file.h"

namespace brindo::sync_server {

class DatabaseLock {
 public:
  // Takes the lock of the database at `db_path` without waiting: fails with a text that says
  // another server uses the database when it is held, else with the file's error.
  static Result<DatabaseLock> take(const std::filesystem::path& db_path);

  DatabaseLock() = default;

 private:
  explicit DatabaseLock(RegularFile file) : file_(std::move(file)) {}
  RegularFile file_;
};

}  // namespace brindo::sync_server
