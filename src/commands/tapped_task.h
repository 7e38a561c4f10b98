#pragma once
// The task a task link asked for while the program was starting (a click on a reminder toast
// that started it), kept until the page has loaded and takes it. Links that arrive later open
// their task through the "open-task" event instead, so only this one hand-over needs keeping.
//
// Any thread may call either function; the holder's lock is taken alone, never with the store
// lock.

#include <optional>
#include <string>

#include "core/base/poison_mutex.h"

namespace brindo {

class TappedTask {
 public:
  // Keeps `id` for the page, replacing an id that was not taken yet; a poisoned lock keeps
  // nothing.
  void keep(std::string id);

  // The kept id, leaving the holder empty, so the id is handed over exactly once; nullopt when
  // none is kept or when the lock was poisoned by a holder that ended abnormally.
  std::optional<std::string> take();

 private:
  PoisonMutex lock_;
  std::optional<std::string> id_;
};

}  // namespace brindo
