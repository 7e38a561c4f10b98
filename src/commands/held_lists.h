#pragma once
// Lists read from an import source and held until the user has chosen where each goes. Each
// source has its own holder behind its own lock, held only to replace or take the content:
// never across reading, summing up or importing, and never together with the store lock.
// Never written to disk.

#include <vector>

#include "core/base/error.h"
#include "core/base/poison_mutex.h"
#include "imports/source_list.h"

namespace brindo {

class HeldLists {
 public:
  // Replaces the whole content (a read that found no lists leaves an empty sequence). Fails
  // with "poisoned lock: another task failed inside" when an earlier holder failed inside.
  [[nodiscard]] Status replace(std::vector<SourceList> lists);
  // Takes the whole content out; the holder is empty afterwards. Nothing held gives an empty
  // sequence. Fails like replace.
  [[nodiscard]] Result<std::vector<SourceList>> take();

 private:
  PoisonMutex lock_;
  std::vector<SourceList> lists_;
};

// The holders of the desktop process, empty at start.
struct ImportHolders {
  HeldLists ms_todo;  // read online from Microsoft To Do
  HeldLists google;   // read from a Google Takeout file
  HeldLists apple;    // Apple Reminders: only the phone edition fills it
};

}  // namespace brindo
