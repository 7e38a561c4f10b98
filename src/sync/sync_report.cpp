#include "sync/sync_report.h"

#include <cstdio>

namespace brindo {

void note_skipped(SyncReport& report, std::string line) {
  std::fprintf(stderr, "sync: %s\n", line.c_str());
  report.skipped.push_back(std::move(line));
}

}  // namespace brindo
