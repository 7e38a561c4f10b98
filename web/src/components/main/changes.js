// The window's changes with their undo and redo. Every change runs through `run_change`: it
// waits for the ticks made before it (in_flight.js), runs, re-reads what is shown and offers
// Undo. The page keeps its own undo history beside the backend's, so that undo and redo lead
// back to where a change happened; a sort changed by the user enters it too (sorts.js).
import { nav_equal } from '../../lib/nav.js';
import { place_of_change } from '../../lib/places.js';
import { seen_occurrence } from '../../lib/rows.js';
import { sort_names } from '../../lib/sort.js';
import {
  after_redo,
  after_undo,
  begin_change,
  drop_entry,
  end_change,
  make_history,
  pop_redo_place,
  record_sort,
  redo_sort,
  top,
  undo_place,
  undo_sort,
} from '../../lib/undo_history.js';
import { make_in_flight, PHONE_TICK_MS, TICK_MS } from './in_flight.js';
import { make_sorts } from './sorts.js';

// `nav`: the window's navigation (navigation.js); `notices`: its toasts and errors.
export function make_changes({ store, api, env, nav, notices, set_timeout, clear_timeout }) {
  const get = store.get;
  const { show_toast, show_error } = notices;
  const history = make_history();

  const history_changed = () => store.set({ history_n: get().history_n + 1 });
  const here = () => ({ nav: get().nav, home: get().home });
  // Where a change is made: taken when it is asked for, before the user can move on.
  const place_of = (task) => {
    const now = get();
    return { nav: now.nav, item: now.selected, task: task ?? now.selected ?? null, home: now.home };
  };
  const in_flight = make_in_flight({
    history,
    wait_ms: env.phone ? PHONE_TICK_MS : TICK_MS,
    set_timeout,
    clear_timeout,
    send: (row, entry) =>
      change_now(() => api.complete(row.id, seen_occurrence(row)), { place: entry.place, replaces: entry }),
    changed: () => history_changed(),
  });
  // A sort the user changes enters the undo history, and a toast offers to undo it.
  const sorts = make_sorts({
    store,
    changed: (change) => {
      record_sort(history, change, get().nav);
      history_changed();
      show_toast({ text: `Sort: ${sort_names[change.next.by]}`, action: 'undo', named: !env.phone });
    },
  });

  // A change runs once the ticks made before it was asked for have been stored, so that the
  // backend stores what the person did in the order they did it. Answers true when it stored
  // something, false when it stored nothing, and null when it failed (its error is shown).
  async function run_change(change, options = {}) {
    const place = place_of(options.task);
    if (in_flight.unsettled()) await in_flight.settled();
    return in_flight.run(() => change_now(change, { ...options, place }));
  }

  // `options.place`: where the change was asked for; `options.replaces`: the undo entry that
  // stood for it while it waited (a tick), which its own entry replaces on top once it has
  // been stored.
  async function change_now(change, options) {
    let entry = null;
    try {
      // The sidebar read before the change is asked for, not waited for: the queue runs it first.
      const asked = api.sidebar();
      asked.catch(() => {});
      try {
        await change();
      } finally {
        if (options.replaces) drop_entry(history, options.replaces);
      }
      entry = begin_change(history, options.place);
      const before = (await asked).last_seq;
      const fresh = await nav.refresh_view();
      const stored = !(fresh && fresh.last_seq === before);
      const stands = end_change(history, entry, stored, fresh?.undo_id);
      history_changed();
      if (!stored) return false;
      api.syncSoon().catch(() => {});
      // An undo pressed meanwhile has taken it back and shown its own toast.
      if (!stands && fresh?.undo_id) return true;
      if (options.say) show_toast({ text: options.say, action: 'undo', say: true });
      else if (fresh?.undo) show_toast({ text: fresh.undo, action: 'undo', named: !env.phone });
      return true;
    } catch (e) {
      if (entry) {
        end_change(history, entry, true, null);
        history_changed();
      }
      show_error(e);
      return null;
    }
  }

  // Undo and redo of a sort change: the list takes `sort` again, in the view where it was set.
  function back_to_sort(entry, sort, toast) {
    history_changed();
    sorts.put(entry.change.list, sort);
    if (!nav_equal(entry.nav, get().nav)) nav.go_to(entry.nav);
    show_toast(toast);
  }

  // A tick still waiting on top of the history is taken back first (nothing was sent);
  // anything else is the backend's undo, with the ticks whose wait ends meanwhile held back.
  function undo_change() {
    const tick = in_flight.take_back_top();
    if (!tick) return in_flight.run(undo_stored);
    show_toast({ text: `Undid: ${tick.label}` });
    return Promise.resolve();
  }

  async function undo_stored() {
    try {
      const h = (await api.sidebar()).undo_id;
      const entry = top(history.undo);
      if (entry && entry.kind === 'sort') {
        undo_sort(history);
        return back_to_sort(entry, entry.change.prev, {
          text: 'Undid: Sort',
          action: 'undo',
          redo: true,
          named: !env.phone,
        });
      }
      const label = await api.undo();
      let place = null;
      if (label) {
        if (h) place = undo_place(history, h) ?? (await place_of_change(api, h, here()));
        after_undo(history, h, place);
        history_changed();
      }
      await nav.go_to_place(place);
      show_toast(
        label ? { text: `Undid: ${label}`, action: 'undo', redo: true, say: true } : { text: 'Nothing to undo' },
      );
    } catch (e) {
      show_error(e);
    }
  }

  function redo_change() {
    return in_flight.run(redo_stored);
  }

  async function redo_stored() {
    try {
      const entry = top(history.redo);
      if (entry && entry.kind === 'sort') {
        redo_sort(history);
        return back_to_sort(entry, entry.change.next, { text: 'Redid: Sort', action: 'undo', named: !env.phone });
      }
      const label = await api.redo();
      let place = null;
      if (label) {
        place = pop_redo_place(history);
        if (!place) place = await place_of_change(api, (await api.sidebar()).undo_id, here());
      }
      const fresh = await nav.go_to_place(place);
      if (label && fresh?.undo_id) {
        after_redo(history, fresh.undo_id, place);
        history_changed();
      }
      show_toast(
        label
          ? { text: `Redid: ${label}`, say: true, action: fresh?.undo ? 'undo' : undefined }
          : { text: 'Nothing to redo' },
      );
    } catch (e) {
      show_error(e);
    }
  }

  return {
    history,
    sorts,
    ticks: in_flight.ticks,
    // A click on an open row's check: it waits a moment before it is sent (in_flight.js).
    tick: (row) => in_flight.tick(row, place_of(row.id)),
    // The undo label of a tick waiting on top of the history, else none.
    waiting_tick_label: () => {
      const entry = history.undo.at(-1);
      return entry?.kind === 'tick' && !entry.sent ? entry.label : null;
    },
    run_change,
    undo_change,
    redo_change,
  };
}
