// The window's changes with their undo and redo, in one line (in_flight.js). Every change, tick,
// undo and redo places its undo or redo entry when the person asks for it and joins the line
// then; when its turn comes it runs, learns from its own reply what it stored (its undo id and
// label, `stored_by`), re-reads what is shown and offers Undo. The page keeps its own undo
// history beside the backend's, so that undo and redo lead back to where a change happened; a
// sort changed by the user enters it too (sorts.js).
import { nav_equal } from '../../lib/nav.js';
import { drop_pending_tick, keep_pending_tick, pending_ticks } from '../../lib/pending_ticks.js';
import { place_of_change } from '../../lib/places.js';
import { seen_occurrence } from '../../lib/rows.js';
import { sort_names } from '../../lib/sort.js';
import { make_ticks } from '../../lib/ticks.js';
import {
  asked,
  begin_change,
  close_redo,
  drop_entry,
  make_history,
  open_redo,
  place_undone,
  push_entry,
  record_sort,
  remember_place,
  settle_change,
  top,
} from '../../lib/undo_history.js';
import { complete_label, make_line, PHONE_TICK_MS, TICK_MS, tick_wait } from './in_flight.js';
import { make_sorts } from './sorts.js';

// `nav`: the window's navigation (navigation.js); `notices`: its toasts and errors;
// `stored_by(fn)`: runs `fn`, which calls commands, and answers {ok, value, error, stored},
// `stored` being what those commands stored by their replies (or none).
export function make_changes({ store, api, env, nav, notices, set_timeout, clear_timeout, stored_by }) {
  const get = store.get;
  const { show_toast, show_error } = notices;
  const history = make_history();
  const line = make_line({ set_timeout, clear_timeout });
  const ticks = make_ticks(); // the rows shown ticked, followed row by row by the list
  const waiting = new Map(); // task id -> the entry of its tick, not sent yet
  const wait_ms = env.phone ? PHONE_TICK_MS : TICK_MS;

  const history_changed = () => store.set({ history_n: get().history_n + 1 });
  const here = () => ({ nav: get().nav, home: get().home });
  // Where a change is made: taken when it is asked for, before the user can move on.
  const place_of = (task) => {
    const now = get();
    return { nav: now.nav, item: now.selected, task: task ?? now.selected ?? null, home: now.home };
  };
  // A sort the user changes enters the undo history, and a toast offers to undo it.
  const sorts = make_sorts({
    store,
    changed: (change) => {
      record_sort(history, change, get().nav);
      history_changed();
      show_toast({ text: `Sort: ${sort_names[change.next.by]}`, action: 'undo', named: !env.phone });
    },
  });

  // A change: its undo entry goes on top now, and it runs in its turn. Answers a promise of
  // true when it stored something, false when it stored nothing, and null when it failed (its
  // error is shown). `options.behind_ticks`: it touches no ticked row, and the ticks keep their
  // wait (a capture).
  function run_change(change, options = {}) {
    const entry = begin_change(history, place_of(options.task));
    history_changed();
    const run = () => change_now(change, entry, options);
    return options.behind_ticks ? line.follow(run) : line.join(run);
  }

  // Runs `change` (its entry placed already), then re-reads what is shown. `options.say`: the
  // toast's own text; `options.redid`: the change is a redo, said so in its toast;
  // `options.quiet`: a failure is not shown (it was, the first time it was tried).
  async function change_now(change, entry, options) {
    const { ok, error, stored } = await stored_by(change);
    const wrote = settle_change(history, entry, stored);
    history_changed();
    if (!ok) {
      if (!options.quiet) show_error(error);
      return null;
    }
    await nav.refresh_view();
    if (!wrote) return false;
    api.syncSoon().catch(() => {});
    // An undo asked for meanwhile has taken it off the stack, and shows its own toast.
    if (!history.undo.includes(entry)) return true;
    if (options.say) show_toast({ text: options.say, action: 'undo', say: true });
    else if (options.redid && stored.undo) show_toast({ text: `Redid: ${stored.undo}`, action: 'undo', say: true });
    else if (stored.undo) show_toast({ text: stored.undo, action: 'undo', named: !env.phone });
    return true;
  }

  let leaving = false; // after the page's pagehide, until it is shown again

  // A click on an open row's check (the row's, the row menu's or the editor's): the row shows
  // ticked at once and its `complete` waits a moment, in which a second click or an undo takes
  // it back with nothing sent. A row whose completion is already on its way takes no second one.
  // `late`: how long after the person pressed the page had the press.
  function tick(row, late = 0) {
    const waits = waiting.get(row.id);
    if (waits) return take_back(waits);
    if (ticks.has(row.id)) return;
    const entry = asked(history, {
      kind: 'tick',
      task: row.id,
      label: complete_label(row.title),
      place: place_of(row.id),
      row,
    });
    push_entry(history, entry);
    close_redo(history, entry);
    keep_pending_tick({ id: row.id, occurrence: seen_occurrence(row), title: row.title });
    waiting.set(row.id, entry);
    ticks.add(row.id);
    entry.item = line.wait(() => send_tick(entry), tick_wait(wait_ms, late));
    history_changed();
  }

  async function send_tick(entry) {
    waiting.delete(entry.task);
    entry.kind = 'txn'; // sent: an undo from now on is the backend's
    try {
      return await send_complete(entry.row.id, seen_occurrence(entry.row), entry);
    } finally {
      ticks.delete(entry.task);
    }
  }

  // A tick's `complete`, kept in local storage until its reply: a page that is ending has its
  // calls cut off unanswered, and the tick stays kept for the next page, which sends it again
  // (naming the occurrence, so one that did arrive adds nothing).
  async function send_complete(id, occurrence, entry) {
    try {
      return await change_now(() => api.complete(id, occurrence), entry, {});
    } finally {
      if (!leaving) drop_pending_tick(id);
    }
  }

  function take_back(entry) {
    line.take_back(entry.item);
    drop_pending_tick(entry.task);
    waiting.delete(entry.task);
    drop_entry(history, entry);
    ticks.delete(entry.task);
    history_changed();
  }

  // Undo and redo of a sort change: the list takes `sort` again, in the view where it was set.
  function back_to_sort(entry, sort, toast) {
    sorts.put(entry.change.list, sort);
    if (!nav_equal(entry.nav, get().nav)) nav.go_to(entry.nav);
    show_toast(toast);
  }

  // Undo acts on the top of the undo stack as it is at the key press: a tick still waiting is
  // taken back (nothing was sent); a sort goes back to the one before; anything else is the
  // backend's undo, in the line after everything asked for before it.
  function undo_change() {
    const entry = top(history.undo);
    if (entry?.kind === 'tick') {
      take_back(entry);
      open_redo(history, { kind: 'tick', row: entry.row, place: entry.place });
      show_toast({ text: `Undid: ${entry.label}`, action: 'undo', redo: true, say: true });
      return Promise.resolve();
    }
    history.undo.pop();
    if (entry?.kind === 'sort') {
      history.redo.push(asked(history, entry));
      history_changed();
      return line.join(() =>
        back_to_sort(entry, entry.change.prev, { text: 'Undid: Sort', action: 'undo', redo: true, named: !env.phone }),
      );
    }
    const redo_entry = { kind: 'txn', place: null };
    open_redo(history, redo_entry);
    history_changed();
    return line.join(() => undo_stored(entry, redo_entry));
  }

  async function undo_stored(entry, redo_entry) {
    const { ok, value: label, error, stored } = await stored_by(() => api.undo());
    if (!ok || !label) drop_entry(history, redo_entry, history.redo);
    history_changed();
    if (!ok) return show_error(error);
    let place = null;
    if (label) {
      const undid = stored?.undid ?? null;
      place = place_undone(history, entry, undid);
      if (!place && undid) place = await place_of_change(api, undid, here());
      redo_entry.place = place;
    }
    await nav.go_to_place(place);
    show_toast(
      label ? { text: `Undid: ${label}`, action: 'undo', redo: true, say: true } : { text: 'Nothing to undo' },
    );
  }

  // Redo acts on the top of the redo stack as it is at the key press; with nothing there after a
  // change made here, there is nothing to redo.
  function redo_change() {
    const entry = history.redo.pop();
    if (!entry && history.closed) {
      show_toast({ text: 'Nothing to redo' });
      return Promise.resolve();
    }
    if (entry?.kind === 'sort') {
      push_entry(history, asked(history, entry));
      history_changed();
      return line.join(() =>
        back_to_sort(entry, entry.change.next, { text: 'Redid: Sort', action: 'undo', named: !env.phone }),
      );
    }
    if (entry?.kind === 'tick') {
      // A tick taken back while it waited: done again, at once.
      const row = entry.row;
      const undo_entry = begin_change(history, entry.place);
      history_changed();
      return line.join(() => change_now(() => api.complete(row.id, seen_occurrence(row)), undo_entry, { redid: true }));
    }
    const undo_entry = begin_change(history, entry?.place ?? null);
    history_changed();
    return line.join(() => redo_stored(undo_entry));
  }

  async function redo_stored(undo_entry) {
    const { ok, value: label, error, stored } = await stored_by(() => api.redo());
    const undo_id = label ? (stored?.undo_id ?? null) : null;
    let place = undo_entry.place;
    if (!undo_id) drop_entry(history, undo_entry);
    else {
      if (!place) place = await place_of_change(api, undo_id, here());
      Object.assign(undo_entry, { id: undo_id, label: stored.undo, place });
      remember_place(history, undo_id, place);
    }
    history_changed();
    if (!ok) return show_error(error);
    if (!label) place = null;
    await nav.go_to_place(place);
    show_toast(
      label
        ? { text: `Redid: ${label}`, say: true, action: undo_id ? 'undo' : undefined }
        : { text: 'Nothing to redo' },
    );
  }

  return {
    history,
    sorts,
    ticks,
    tick,
    // What Undo takes back now, as the header's Undo names it: the top entry's label when the
    // page knows it, else the backend's (`side.undo`).
    undo_label: (side) => {
      const entry = top(history.undo);
      return entry?.label ?? side?.undo ?? null;
    },
    // Sends every tick still waiting at once; settles once everything asked for has run.
    flush: () => line.flush(),
    // The page is ending (`true`; sends every tick still waiting at once) or was shown again.
    leave(ending) {
      leaving = ending;
      if (ending) line.flush();
    },
    // Sends the ticks that the page before this one left unsent (pending_ticks.js), each a change
    // of its own, kept as the page's own ticks are until their replies.
    send_pending() {
      for (const t of pending_ticks()) {
        const entry = begin_change(history, place_of(t.id));
        line.join(() => send_complete(t.id, t.occurrence, entry));
      }
    },
    run_change,
    undo_change,
    redo_change,
  };
}
