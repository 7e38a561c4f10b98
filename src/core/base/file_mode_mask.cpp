/*
 * Switches the process's umask to 077 and keeps the mask it first replaced, with one lock around
 * each change.
 */
#include "core/base/file_mode_mask.h"

#include <atomic>

namespace brindo {
namespace {

// -1 until make_new_files_owner_only keeps the mask it replaced.
std::atomic<int> g_original{-1};

mode_t current_mask() {
  std::lock_guard hold(file_mode_mask_lock());
  // POSIX umask reports the old mask only by setting a new one, so it is set twice.
  const mode_t mask = ::umask(077);
  ::umask(mask);
  return mask;
}

}  // namespace

std::mutex& file_mode_mask_lock() {
  static std::mutex lock;
  return lock;
}

void make_new_files_owner_only() {
  std::lock_guard hold(file_mode_mask_lock());
  const mode_t previous = ::umask(077);
  int expected = -1;
  g_original.compare_exchange_strong(expected, static_cast<int>(previous));
}

mode_t original_file_mode_mask() {
  const int kept = g_original.load();
  return kept >= 0 ? static_cast<mode_t>(kept) : current_mask();
}

}  // namespace brindo
