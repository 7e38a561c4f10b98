/*
 * Prints each line to standard error before moving it into the report, since the moved string can
 * no longer be read.
 */
#include "sync/sync_report.h"

#include <cstdio>

namespace brindo {

namespace {

void note(std::vector<std::string>& lines, std::string line) {
  std::fprintf(stderr, "sync: %s\n", line.c_str());
  lines.push_back(std::move(line));
}

}  // namespace

void note_skipped(SyncReport& report, std::string line) { note(report.skipped, std::move(line)); }

void note_lost(SyncReport& report, std::string line) { note(report.lost, std::move(line)); }

}  // namespace brindo
