// The members of the window's store that are per-device preferences, written to local storage
// whenever they change: the store is their one writer, as `initial_window_state` is their one
// reader, and the actions only set the store.
import { write_sched_view } from '../../lib/calendar.js';
import { write_pref } from '../../lib/prefs.js';
import { default_sort, write_sort } from '../../lib/sort.js';

const flag = (on) => (on ? '1' : '0');

// Member -> its writer, given the new value and the one before.
const KEPT = {
  nav: (nav) => write_pref('brindo.nav', JSON.stringify(nav)),
  home: (home) => write_pref('brindo.home', flag(home)),
  show_completed: (shown) => write_pref('brindo.showCompleted', flag(shown)),
  sched_calendar: (calendar) => write_sched_view(calendar),
  updates_test: (on) => write_pref('brindo.updates.test', flag(on)),
  sorts: (sorts, was) => {
    for (const list of new Set([...Object.keys(was), ...Object.keys(sorts)])) {
      if (sorts[list] !== was[list]) write_sort(list, sorts[list] ?? default_sort);
    }
  },
};

// Writes each kept member that changes from now on. Answers the function that stops it.
export function keep_prefs(store) {
  let was = store.get();
  return store.subscribe((state) => {
    for (const [member, write] of Object.entries(KEPT)) {
      if (state[member] !== was[member]) write(state[member], was[member]);
    }
    was = state;
  });
}
