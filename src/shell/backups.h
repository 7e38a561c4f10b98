#pragma once
// What the backup thread asks of the backup writer: one call per backup folder and pass.
// SnapshotBackups is the program's (the snapshots of src/backups); tests record the calls
// instead, and NoBackups writes nothing.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/store/sqlite.h"

namespace brindo {

class Backups {
 public:
  virtual ~Backups() = default;
  // Makes at most one snapshot of the database behind `conn` (a connection of the backup
  // thread's own, opened for reading) per folder of `folders` and day (`date` is today's local
  // date, "YYYY-MM-DD") and removes the oldest beyond `keep`. One result per folder, in order:
  // success or the error with its context; a damaged copy, or a database too damaged to copy,
  // fails with the kind kCorrupt.
  virtual std::vector<Status> backup_all(Connection& conn,
                                         const std::vector<std::filesystem::path>& folders,
                                         std::uint64_t keep, std::string_view date) = 0;
};

// Daily vacuumed snapshots, pruned to the keep count (backups/backup_all.h).
class SnapshotBackups final : public Backups {
 public:
  std::vector<Status> backup_all(Connection& conn,
                                 const std::vector<std::filesystem::path>& folders,
                                 std::uint64_t keep, std::string_view date) override;
};

// Writes nothing and reports nothing.
class NoBackups final : public Backups {
 public:
  std::vector<Status> backup_all(Connection&, const std::vector<std::filesystem::path>& folders,
                                 std::uint64_t, std::string_view) override {
    return std::vector<Status>(folders.size());
  }
};

}  // namespace brindo
