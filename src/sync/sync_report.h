#pragma once
// The result of one sync run.

#include <cstdint>
#include <string>
#include <vector>

namespace brindo {

struct SyncReport {
  std::uint64_t sent = 0;      // changes of the account batch pushed (0 for the bare announcement)
  std::uint64_t received = 0;  // change records decoded from other devices' blobs
  std::uint64_t applied = 0;   // what the store's apply operations counted
  std::uint64_t files = 0;     // attachment files sent, plus files received and stored
  // Uploads to the account are paused (an attachments folder was given), or a destination said
  // its attachment space is full during this run.
  bool files_full = false;
  // Attachments whose stored path would leave the attachments folder: never read or uploaded.
  std::vector<std::string> refused_files;
  // One line for every item the run passed over so that the rest could go on: a change too
  // large to send, a blob that does not open or read, a change the store cannot take, a
  // received file with a path outside the attachments folder.
  std::vector<std::string> skipped;
  // One line for every log the server turned out to have lost part of (see log_memory.h).
  std::vector<std::string> lost;
};

// Adds `line` to report.skipped and writes it, after "sync: ", as one line to standard error.
void note_skipped(SyncReport& report, std::string line);
// The same for report.lost.
void note_lost(SyncReport& report, std::string line);

}  // namespace brindo
