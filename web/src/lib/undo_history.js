// The page's own undo history beside the backend's: where each stored change was made (by the
// backend's undo id), and the stack entries of stored changes ("txn"), of list-sort changes
// ("sort"), which only this page knows, and of ticks waiting to be sent ("tick", in_flight.js).

export const HISTORY_LIMIT = 300;

export function make_history() {
  return { places: new Map(), undo: [], redo: [] };
}

function push_limited(list, entry) {
  list.push(entry);
  if (list.length > HISTORY_LIMIT) list.shift();
}

// An entry onto the undo stack, within its limit.
export function push_entry(history, entry) {
  push_limited(history.undo, entry);
}

// Takes an entry off the undo stack, wherever it stands.
export function drop_entry(history, entry) {
  const at = history.undo.indexOf(entry);
  if (at >= 0) history.undo.splice(at, 1);
}

// A change's reply has come: it enters the undo stack at once, before the page re-reads what
// it shows, so that an undo pressed meanwhile takes this change back and not the one before it.
// Its undo id comes with the sidebar read after it (`end_change`); until then the entry holds
// its place itself.
export function begin_change(history, place) {
  const entry = { kind: 'txn', id: null, place };
  push_limited(history.undo, entry);
  return entry;
}

// The sidebar read after the change: whether it stored anything, and its undo id. A stored
// change keeps its entry (unless an undo took it meanwhile), its place under the id, and empties
// the redo stack; a change that stored nothing leaves both stacks as they were. Answers whether
// the change stands on the undo stack (false when it stored nothing or was undone meanwhile).
export function end_change(history, entry, stored, undo_id) {
  const at = history.undo.indexOf(entry);
  if (!stored || !undo_id) {
    if (at >= 0) history.undo.splice(at, 1);
    if (stored && at >= 0) history.redo = [];
    return false;
  }
  history.places.set(undo_id, entry.place);
  if (history.places.size > HISTORY_LIMIT) history.places.delete(history.places.keys().next().value);
  if (at < 0) return false;
  entry.id = undo_id;
  delete entry.place;
  history.redo = [];
  return true;
}

// The place of the change with undo id `h` that an undo is about to take back: the recorded one,
// or that of a change still waiting for its id on top of the stack; none when not known.
export function undo_place(history, h) {
  const known = history.places.get(h);
  if (known) return known;
  const entry = top(history.undo);
  return entry && entry.kind === 'txn' && entry.id === null ? entry.place : null;
}

export function record_sort(history, change, nav) {
  push_limited(history.undo, { kind: 'sort', change, nav });
  history.redo = [];
}

export const top = (list) => list[list.length - 1];

// Undo of the top sort entry: it moves to the redo stack; answers the entry.
export function undo_sort(history) {
  const entry = history.undo.pop();
  history.redo.push(entry);
  return entry;
}

export function redo_sort(history) {
  const entry = history.redo.pop();
  history.undo.push(entry);
  return entry;
}

// After the backend undid the change with id `h` (it answered a label): the top change entry
// of that id leaves the undo stack, and the place found for it goes onto the redo stack. A
// change still waiting for its id on top is the one undone, unless it stored nothing: then `h`
// is the id of the entry under it, and both go.
export function after_undo(history, h, place) {
  const entry = top(history.undo);
  if (entry && entry.kind === 'txn' && entry.id === null) {
    history.undo.pop();
    const under = top(history.undo);
    if (h && under && under.kind === 'txn' && under.id === h) history.undo.pop();
  } else if (entry && entry.kind === 'txn' && entry.id === h) {
    history.undo.pop();
  }
  history.redo.push({ kind: 'txn', place });
}

// A redo took place: the place of the popped redo entry, or none.
export function pop_redo_place(history) {
  const entry = history.redo.pop();
  return entry && entry.kind === 'txn' ? (entry.place ?? null) : null;
}

// A redone change with its new undo id; no old entries are dropped here.
export function after_redo(history, undo_id, place) {
  if (place) history.places.set(undo_id, place);
  history.undo.push({ kind: 'txn', id: undo_id });
}
