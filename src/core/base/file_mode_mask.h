#pragma once
// The process's file mode mask (umask), which decides the permission bits of every file and
// folder the process and the programs it starts create without naming a mode. It is one value
// for the whole process, so code that changes it for a moment does so here, under one lock.

#include <sys/stat.h>
#include <sys/types.h>

#include <mutex>
#include <utility>

namespace brindo {

// The lock every temporary change of the mask holds.
std::mutex& file_mode_mask_lock();

// From now on new files are the owner's alone (mask 077). The desktop program calls it once at
// start, before any thread or child process exists; its child processes inherit the mask.
void make_new_files_owner_only();

// The mask the process had before make_new_files_owner_only (the current one when it was never
// called). Programs started for the user's own use (a browser, a file viewer) get this one.
mode_t original_file_mode_mask();

// Runs `work` with the mask set to `mask`, then puts the mask back; other changes of the mask
// wait meanwhile.
template <class F>
auto with_file_mode_mask(mode_t mask, F&& work) {
  std::lock_guard hold(file_mode_mask_lock());
  struct Restore {
    mode_t previous;
    ~Restore() { ::umask(previous); }
  } restore{::umask(mask)};
  return std::forward<F>(work)();
}

}  // namespace brindo
