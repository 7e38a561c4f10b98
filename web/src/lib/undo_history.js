// The page's own undo history beside the backend's: where each stored change was made (by the
// backend's undo id), and the stack entries of stored changes ("txn") and of list-sort changes
// ("sort"), which only this page knows.

export const HISTORY_LIMIT = 300;

export function make_history() {
  return { places: new Map(), undo: [], redo: [] };
}

function push_limited(list, entry) {
  list.push(entry);
  if (list.length > HISTORY_LIMIT) list.shift();
}

// A change was stored: its place under the new undo id, a change entry, and no redo.
export function record_change(history, undo_id, place) {
  if (undo_id) {
    history.places.set(undo_id, place);
    if (history.places.size > HISTORY_LIMIT) history.places.delete(history.places.keys().next().value);
    push_limited(history.undo, { kind: 'txn', id: undo_id });
  }
  history.redo = [];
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
// of that id leaves the undo stack, and the place found for it goes onto the redo stack.
export function after_undo(history, h, place) {
  const entry = top(history.undo);
  if (entry && entry.kind === 'txn' && entry.id === h) history.undo.pop();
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
