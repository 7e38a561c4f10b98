// The main window's state: one store that the controller writes and the views read. Plain
// JavaScript, so that the controller runs under Node's test runner.
import { read_sched_calendar } from '../../lib/calendar.js';
import { read_nav } from '../../lib/nav.js';
import { read_pref } from '../../lib/prefs.js';
import { read_sorts } from '../../lib/sort.js';
import { read_resume } from '../../lib/resume.js';

// Home shows at start unless "Open the app at" is the last view and Home was not showing.
export function read_home_flag() {
  return read_pref('brindo.openAt') !== 'last' || read_pref('brindo.home') === '1';
}

// The state as the page starts, from the web view's storage: where the user was when the page
// is loaded again in its window, else the stored view. The members that are preferences are
// written back as they change (kept_prefs.js).
export function initial_window_state(resume = read_resume()) {
  return {
    nav: resume ? resume.nav : read_nav(read_pref('brindo.nav')),
    home: resume ? !!resume.home : read_home_flag(),
    sched_calendar: read_sched_calendar(),
    cal_day: null, // the Scheduled calendar's chosen day, none for today
    side: null, // the last `SidebarInfo`
    rows: [], // the shown view's rows as last read
    rows_nav: null, // the nav they were read for
    completed: [],
    project: null, // the shown project's record
    selected: resume?.selected ?? null, // the task whose editor is open
    resumed_editor: resume?.selected ?? null, // an editor open again where it stood: it stays put
    reveal: null, // {id, flash, n, at}: the last request to scroll a row into view
    refreshes: 0,
    show_completed: read_pref('brindo.showCompleted') === '1',
    sorts: read_sorts(), // list key -> its sort, other than "mine" (sorts.js)
    help: false,
    how: false,
    siri: false,
    settings: false,
    import_from: null,
    menu: null, // the open row menu: {row, x, y}
    search: resume?.search ?? '',
    toast: null,
    error: null,
    version: '',
    sync_info: null, // the last `sync_info` reply (status.js)
    found_update: null, // a newer version found, with its notes
    updates_test: read_pref('brindo.updates.test') === '1', // the test channel chosen
    welcome: false,
    history_n: 0, // grows with every change of the page's undo history
  };
}

// A store of one state object: `set(patch)` replaces the changed members and tells every
// subscriber, once, when anything changed.
export function make_store(state) {
  const listeners = new Set();
  return {
    get: () => state,
    set(patch) {
      if (!Object.keys(patch).some((key) => state[key] !== patch[key])) return;
      state = { ...state, ...patch };
      for (const listener of [...listeners]) listener(state);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
