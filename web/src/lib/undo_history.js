// The page's own undo history beside the backend's. Its entries are placed when the person asks
// for a change (the click or the key), so that undo and redo act on what the person saw however
// slowly the replies come: a stored change ("txn", its backend undo id and label once its reply
// has said what it stored), a tick still waiting to be sent ("tick", in_flight.js), a list's
// sort, which only this page knows ("sort"). Where each stored change was made is kept by its
// undo id as well, for the undo of a change that is no longer on the stack.

export const HISTORY_LIMIT = 300;

// `closed`: a change made here since the last undo keeps the backend from redoing anything
// (every stored change ends its redo history), so a redo with an empty redo stack has nothing
// to do without asking. `n` numbers what the person asks for, in order (`asked`); `opened`
// is the number of the last undo.
export function make_history() {
  return { places: new Map(), undo: [], redo: [], closed: false, n: 0, opened: 0 };
}

// Numbers an entry placed now, so that a reply that comes later knows what was asked for after
// its change.
export function asked(history, entry) {
  history.n += 1;
  entry.n = history.n;
  return entry;
}

// An undo asked for: the redo history opens again.
export function open_redo(history, entry) {
  asked(history, entry);
  history.redo.push(entry);
  history.opened = entry.n;
  history.closed = false;
}

function push_limited(list, entry) {
  list.push(entry);
  if (list.length > HISTORY_LIMIT) list.shift();
}

// An entry onto the undo stack, within its limit.
export function push_entry(history, entry) {
  push_limited(history.undo, entry);
}

// Takes an entry off a stack (the undo stack unless said), wherever it stands.
export function drop_entry(history, entry, list = history.undo) {
  const at = list.indexOf(entry);
  if (at >= 0) list.splice(at, 1);
}

export const top = (list) => list[list.length - 1];

// The place of the change with undo id `id`, kept within the limit.
export function remember_place(history, id, place) {
  if (!id || !place) return;
  history.places.set(id, place);
  if (history.places.size > HISTORY_LIMIT) history.places.delete(history.places.keys().next().value);
}

// A change asked for: its entry goes on top now, before anything is sent.
export function begin_change(history, place) {
  const entry = asked(history, { kind: 'txn', id: null, label: null, place });
  push_limited(history.undo, entry);
  return entry;
}

// A new change (`entry`) that stores something ends the redo history, the backend's as the
// page's, as it stood when the change was asked for: what an undo asked for after it put there
// stays.
export function close_redo(history, entry) {
  history.redo = history.redo.filter((e) => e.n > entry.n);
  if (history.opened < entry.n) history.closed = true;
}

// The change's reply said what it stored (`mark`: the backend's stored mark, or none). A stored
// change keeps its entry with its undo id and label (unless the backend has nothing it could
// undo of it) and ends the redo history; a change that stored nothing leaves the stacks as they
// were. Answers whether it stored anything.
export function settle_change(history, entry, mark) {
  if (!mark?.stored) {
    drop_entry(history, entry);
    return false;
  }
  close_redo(history, entry);
  if (!mark.undo_id) {
    drop_entry(history, entry);
    return true;
  }
  entry.kind = 'txn';
  entry.id = mark.undo_id;
  entry.label = mark.undo;
  remember_place(history, entry.id, entry.place);
  return true;
}

export function record_sort(history, change, nav) {
  push_limited(history.undo, asked(history, { kind: 'sort', change, nav }));
  history.redo = [];
}

// An undo asked for takes a change entry off the undo stack (`entry`, none when the stack was
// empty) and puts a redo entry for it on the redo stack at once; the place it goes back to is
// filled in once the backend has undone it (`undid`). Answers the place: the entry's own when
// the backend took back that change, else that of the entry of the change it did take back,
// which leaves the stack, else the kept one; none when not known.
export function place_undone(history, entry, undid) {
  if (entry && (!undid || entry.id === undid)) return entry.place ?? null;
  const other = history.undo.find((e) => e.kind === 'txn' && e.id === undid);
  if (other) {
    drop_entry(history, other);
    return other.place ?? null;
  }
  return history.places.get(undid) ?? null;
}
