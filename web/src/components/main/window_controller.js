// The main window's controller: the one place that writes the window's store and reaches the
// backend, through the command table. It is composed of a part per job, each its own module:
// the notices (notices.js), where the window is and its reads (navigation.js), the changes with
// undo and redo and what is in flight (changes.js, in_flight.js, sorts.js), what the user
// does to items (item_actions.js), and the sync status and found update (status.js).
// Everything else it needs (events, the badge, the focus, the scroll) comes in `env`, so it
// runs without a browser.
import { events } from '../../bridge/events.js';
import { local_today } from '../../lib/dates.js';
import { read_pref } from '../../lib/prefs.js';
import { make_changes } from './changes.js';
import { make_item_actions } from './item_actions.js';
import { keep_prefs } from './kept_prefs.js';
import { make_navigation } from './navigation.js';
import { make_notices } from './notices.js';
import { make_status } from './status.js';

export { toast_duration } from './notices.js';

// `direct`: the update commands that go beside the queue. `env`: `listen(event, handler)`
// (answers a promise of the stop function), `app_version()`, `draw_badge(count)`, `blur()`
// (takes the focus off any field), `scroll_top()` (the main area back to its top), `phone`
// (the phone layout); `set_timeout` and `clear_timeout` default to the page's timers.
// `stored_by(fn)`: runs `fn`, which calls commands, and answers what they stored (queue.js).
export function make_window_controller({ store, api, direct, env, stored_by }) {
  const set = store.set;
  const set_timeout = env.set_timeout ?? setTimeout;
  const clear_timeout = env.clear_timeout ?? clearTimeout;
  keep_prefs(store);
  const notices = make_notices({ store, set_timeout, clear_timeout });
  const nav = make_navigation({ store, api, env, show_error: notices.show_error });
  const changes = make_changes({ store, api, env, nav, notices, set_timeout, clear_timeout, stored_by });
  const items = make_item_actions({ store, api, nav, changes, notices, set_timeout, clear_timeout });
  const status = make_status({ store, api, direct, env });

  // The page's first reads, asked for as soon as the page's script runs, before anything else
  // is queued.
  function load() {
    nav.refresh_view();
    changes.send_pending();
    items.resend_captures();
    // A phone that does not sync yet starts on the welcome screen, unless it was skipped.
    if (env.phone && read_pref('welcome-skipped') !== '1') {
      api.syncInfo().then(
        (info) => !info.enabled && set({ welcome: true }),
        () => {},
      );
    }
  }

  // Start of the window: the version, the listeners, the day check and the tapped task.
  // Answers the function that stops them.
  function start() {
    env.app_version().then(
      (version) => set({ version }),
      () => {},
    );
    const stops = [
      env.listen(events.open_task, ({ payload }) => nav.open_task(payload)),
      env.listen(events.captured, () => nav.refresh_view()),
    ];
    let seen_day = local_today();
    const day_check = setInterval(() => {
      if (local_today() !== seen_day) {
        seen_day = local_today();
        nav.refresh_view();
      }
    }, 60000);
    const tapped = env.phone
      ? 0
      : set_timeout(() => {
          api.takeTapped().then(
            (id) => id && nav.open_task(id),
            () => {},
          );
        }, 700);
    // A page about to end sends its waiting ticks at once (a reload asked for, the window
    // closed); one that cannot has kept them for its next start.
    const leave = () => changes.leave(true);
    const back = () => changes.leave(false);
    globalThis.addEventListener?.('pagehide', leave);
    globalThis.addEventListener?.('pageshow', back);
    return () => {
      globalThis.removeEventListener?.('pagehide', leave);
      globalThis.removeEventListener?.('pageshow', back);
      clearInterval(day_check);
      clear_timeout(tapped);
      for (const stop of stops) stop.then((f) => f());
    };
  }

  return {
    store,
    history: changes.history,
    sorts: changes.sorts,
    status,
    ticks: changes.ticks,
    undo_label: changes.undo_label,
    flush: changes.flush,
    show_toast: notices.show_toast,
    show_error: notices.show_error,
    today: nav.today,
    select: nav.select,
    close_editor: nav.close_editor,
    reveal_task: nav.reveal_task,
    refresh_view: nav.refresh_view,
    run_change: changes.run_change,
    go_to: nav.go_to,
    go_home: nav.go_home,
    go_to_place: nav.go_to_place,
    undo_change: changes.undo_change,
    redo_change: changes.redo_change,
    open_task: nav.open_task,
    ...items,
    load,
    start,
    set: (patch) => set(patch),
  };
}
