#pragma once
// The one-server-per-database lock, held for the server's whole life on the database file
// itself: whatever path reaches the file (a hard link, a symbolic link, a bind mount, another
// spelling of the same path) meets the same lock, since a lock belongs to the file, not to a
// name. A second server on the same database would remove the files the first has written and
// not yet named in a row (blob_files.h) and give seqs the first gives too; so a start takes
// this lock before it opens anything else, and fails, having changed nothing, when another
// process holds it.
//
// The lock is an open file description lock (F_OFD_SETLK) on one byte far from the bytes
// SQLite locks, on a descriptor of its own that stays open until the server has closed its
// database. SQLite keeps POSIX record locks on the same file; those belong to the process and
// any close of any descriptor of the file drops them all, but this lock belongs to its own
// descriptor: SQLite's unlocks and closes leave it alone, and it never touches their bytes.
// (flock would be as independent on a local disk, but on NFS it is carried out as a record
// lock over the whole file, which would meet SQLite's own.) So that a refused start in the same
// process (a test starting a second server) does not drop the first one's SQLite locks by
// closing its descriptor, such a descriptor is kept open until the lock's holder lets go.
//
// Servers of earlier versions locked the file "PATH-lock" beside the database instead; it is
// locked (flock) as well, after the database, so that none of them starts beside this one.
// Move-only; the lock goes with the object.

#include <filesystem>

#include "core/base/error.h"
#include "core/base/regular_file.h"

namespace brindo::sync_server {

class DatabaseLock {
 public:
  // Takes the lock of the database at `db_path` (creating an empty file when there is none, as
  // SQLite would) without waiting: fails with a text that says another server uses the database
  // when it is held, else with the file's error.
  static Result<DatabaseLock> take(const std::filesystem::path& db_path);

  DatabaseLock() = default;
  DatabaseLock(DatabaseLock&& other) noexcept;
  DatabaseLock& operator=(DatabaseLock&& other) noexcept;
  DatabaseLock(const DatabaseLock&) = delete;
  DatabaseLock& operator=(const DatabaseLock&) = delete;
  ~DatabaseLock();

 private:
  DatabaseLock(int fd, RegularFile old_lock) : fd_(fd), old_lock_(std::move(old_lock)) {}
  void release();

  int fd_ = -1;  // of the database file
  RegularFile old_lock_;
};

}  // namespace brindo::sync_server
