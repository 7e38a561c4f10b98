// The sync status and the found update as the window's state (`sync_info`, `found_update`,
// `updates_test` in the store), with the actions that refresh them: the status is read again at
// start, every 30 s and on every "synced"; updates are looked for 8 s after the first watch,
// every 4 hours and on every change of channel, never on the phone.
import { events } from '../../bridge/events.js';

const SYNC_EVERY_MS = 30000;
const FIRST_CHECK_MS = 8000;
const CHECK_EVERY_MS = 14400000;

// `direct`: the update commands that go beside the queue; `env.listen` and `env.phone` as the
// window controller's.
export function make_status({ store, api, direct, env }) {
  const get = store.get;
  let checks_started = false;

  async function refresh_sync_info() {
    try {
      store.set({ sync_info: await api.syncInfo() });
    } catch {
      // the last known state stays
    }
  }

  const set_found_update = (update) => store.set({ found_update: update ?? null });
  const check_for_update = () => direct.updateCheck(get().updates_test);
  const install_update = () => direct.updateInstall(get().updates_test);
  const background_check = () => check_for_update().then(set_found_update, () => {});

  function set_test_channel(on) {
    store.set({ updates_test: on });
    if (checks_started) background_check();
  }

  // Follows the sync status while the window shows; changes from elsewhere (a positive count)
  // also `on_remote()`. Answers the function that stops it.
  function watch_sync(on_remote) {
    refresh_sync_info();
    const stop = env.listen(events.synced, ({ payload }) => {
      refresh_sync_info();
      if (payload > 0) on_remote();
    });
    const timer = setInterval(refresh_sync_info, SYNC_EVERY_MS);
    return () => {
      clearInterval(timer);
      stop.then((f) => f());
    };
  }

  // Starts the update checks, once for the page's life.
  function start_update_checks() {
    if (checks_started || env.phone) return;
    checks_started = true;
    setTimeout(background_check, FIRST_CHECK_MS);
    setInterval(background_check, CHECK_EVERY_MS);
  }

  return {
    store,
    refresh_sync_info,
    set_found_update,
    check_for_update,
    install_update,
    set_test_channel,
    watch_sync,
    start_update_checks,
  };
}
