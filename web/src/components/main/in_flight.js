// What the main window has in flight between a click and its storing: the ticked rows waiting
// out their short wait before `complete` is sent, and the changes, undos and redos running.
// One place orders them all:
// - a tick enters the page's undo history at the click, so that an undo while it waits takes
//   it back (nothing is sent) and never an older change; a second click on it does the same;
// - a change waits until the ticks made before it have been stored and re-read, so the backend
//   stores them in the order the person made them and each takes its own undo entry;
// - a tick whose wait is over while a change, undo or redo runs is sent once that has ended,
//   so that its `complete` never falls between another action's commands and its re-reads.
import { make_ticks } from '../../lib/ticks.js';
import { drop_entry, push_entry, top } from '../../lib/undo_history.js';

export const TICK_MS = 700;
export const PHONE_TICK_MS = 1300;

const LABEL_TITLE = 40;

// The backend's undo label of completing a task with this title.
export function complete_label(title) {
  const short = title.length > LABEL_TITLE ? `${title.slice(0, LABEL_TITLE)}...` : title;
  return `Complete "${short}"`;
}

// `history`: the page's undo history; `send(row, entry)` runs the completion as a change and
// answers a promise that settles once it has (and has been re-read); `changed()` tells the
// window that the history changed.
export function make_in_flight({ history, wait_ms, set_timeout, clear_timeout, send, changed }) {
  const ticks = make_ticks(); // the rows shown ticked, followed row by row by the list
  const waiting = new Map(); // task id -> its tick, in click order
  const unsettled = new Set(); // the ticks waiting or being sent
  let running = 0;

  function settle(tick) {
    unsettled.delete(tick);
    tick.settled();
  }

  // Sends the first tick whose wait is over, unless an action runs; the next follows once
  // that one has ended.
  function send_due() {
    if (running > 0) return;
    const tick = [...waiting.values()].find((t) => t.due);
    if (!tick) return;
    waiting.delete(tick.row.id);
    tick.entry.sent = true;
    run(() => send(tick.row, tick.entry)).finally(() => {
      ticks.delete(tick.row.id);
      settle(tick);
    });
  }

  function start(row, place) {
    const entry = { kind: 'tick', task: row.id, label: complete_label(row.title), place };
    push_entry(history, entry);
    const tick = { row, entry, due: false };
    tick.done = new Promise((resolve) => (tick.settled = resolve));
    tick.timer = set_timeout(() => {
      tick.due = true;
      send_due();
    }, wait_ms);
    waiting.set(row.id, tick);
    unsettled.add(tick);
    ticks.add(row.id);
    changed();
  }

  // Takes a waiting tick back: nothing is sent and the row shows open again.
  function take_back(id) {
    const tick = waiting.get(id);
    clear_timeout(tick.timer);
    waiting.delete(id);
    settle(tick);
    drop_entry(history, tick.entry);
    ticks.delete(id);
    changed();
    return tick.entry;
  }

  // A click on an open row's check: ticks it, or takes its waiting tick back. A row whose
  // completion is already on its way takes no second one.
  function tick(row, place) {
    if (waiting.has(row.id)) take_back(row.id);
    else if (!ticks.has(row.id)) start(row, place);
  }

  // Runs `action` (answering a promise) as running: ticks whose wait ends meanwhile wait for it.
  async function run(action) {
    running += 1;
    try {
      return await action();
    } finally {
      running -= 1;
      send_due();
    }
  }

  return {
    ticks,
    tick,
    run,
    // Undo's first step: the tick waiting on top of the undo history is taken back, and its
    // entry answered; none when the top is anything else.
    take_back_top() {
      const entry = top(history.undo);
      return entry?.kind === 'tick' && !entry.sent && waiting.get(entry.task)?.entry === entry
        ? take_back(entry.task)
        : null;
    },
    // A promise that settles once every tick made so far has been stored and re-read, or taken
    // back.
    settled() {
      return Promise.all([...unsettled].map((t) => t.done));
    },
    unsettled: () => unsettled.size,
  };
}
