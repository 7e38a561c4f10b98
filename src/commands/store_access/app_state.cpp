/*
 * Builds the process's shared state from a database path: folder first, then the store, then the
 * state that owns it and the path of slow.log. It also keeps the hook through which store users
 * wake the sync loop, guarded by a lock of its own.
 */
#include "commands/store_access/app_state.h"

#include <system_error>

#include "core/settings/data_paths.h"

namespace brindo {

AppState::AppState(Store store, const WallClock& wall, const MonotonicClock& monotonic)
    : shared_(std::move(store)), slow_log_(wall), wall_(&wall), monotonic_(&monotonic) {}

void AppState::set_sync_wake(std::function<void()> wake) {
  std::lock_guard lock(wake_lock_);
  if (!sync_wake_) sync_wake_ = std::move(wake);
}

// The hook is copied under the lock and called after releasing it, so a hook that itself reaches
// set_sync_wake or wake_sync does not deadlock on `wake_lock_`.
void AppState::wake_sync() const {
  std::function<void()> wake;
  {
    std::lock_guard lock(wake_lock_);
    wake = sync_wake_;
  }
  if (wake) wake();
}

std::filesystem::path slow_log_path_for(const std::filesystem::path& database) {
  std::filesystem::path path = database;
  // For example "/data/app.db" gives "/data/slow.log".
  path.replace_filename("slow.log");
  return path;
}

Result<std::unique_ptr<AppState>> open_app_state(const std::filesystem::path& database,
                                                 const WallClock& wall,
                                                 const MonotonicClock& monotonic) {
  if (auto folder = folder_part(database); folder && !folder->empty()) {
    std::error_code ec;
    std::filesystem::create_directories(*folder, ec);
    // An existing folder is no error, and create_directories then returns false; so the error code
    // is tested, not the return value.
    if (ec)
      return fail(Error::wrap("creating " + folder->string(), Error(ec.message(), ErrorKind::kIo)));
  }
  Store store = BRINDO_TRY(open_store(database.string(), wall));
  auto state = std::make_unique<AppState>(std::move(store), wall, monotonic);
  state->slow_log().set_path(slow_log_path_for(database));
  return state;
}

}  // namespace brindo
