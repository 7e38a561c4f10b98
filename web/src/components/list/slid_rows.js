// A click meant for what stood under a still pointer can land on a row that has just slid
// there: the editor above it closed, a row above it left the list, the list was read again.
// A second click on the editor's check as its tick goes through would tick the next task. The list
// notes the row that comes under the pointer through a move of the list (not through a scroll,
// nor through the pointer's own move) and takes no tick from it for a short moment; any other
// row, and a row that was drawn where it stood, takes a click at once.
import { useLayoutEffect, useRef } from 'preact/hooks';
import { moment_from_paint, within_moment } from '../changed_lately.js';

// The task of the row (or editor) holding `element`, or null.
const task_of = (element) => element?.closest?.('[data-task]')?.dataset.task ?? null;

// Where the pointer was last seen in the page (null once a mouse left it; a finger keeps its
// place for its next tap) and the task under it then, for every list of the page.
const pointer = { at: null, under: null };
let following = false;
// The lists' looks at what came under the pointer, waiting for their frame's paint: a pointer
// event before that sees the new rows, so each looks first with the pointer where it was.
const waiting = new Set();

function follow_pointer() {
  if (following || typeof document === 'undefined') return;
  following = true;
  const seen = (event) => {
    for (const look of [...waiting]) look();
    pointer.at = [event.clientX, event.clientY];
    pointer.under = task_of(event.target);
  };
  const left = (event) => {
    if (event.pointerType === 'mouse' && !event.relatedTarget) pointer.at = null;
  };
  const options = { capture: true, passive: true };
  document.addEventListener('pointermove', seen, options);
  document.addEventListener('pointerdown', seen, options);
  document.addEventListener('pointerout', left, options);
}

// The drawn rows' tops in the scrolled content, row id -> top, of the windowed list `v`.
function places_of(items, v) {
  const places = new Map();
  for (const at of v.getVirtualItems()) {
    const row = items[at.index]?.row;
    if (row) places.set(row.id, at.start);
  }
  return places;
}

// Whether the row `id` moved in the list's content between two draws, each `{ items, places }`.
// A row drawn for the first time among the same items came with a scroll, the person's doing.
function moved(id, was, now) {
  const before = was.places.get(id);
  if (before === undefined) return was.items !== now.items;
  return before !== now.places.get(id);
}

// Answers `slid(id, at)`: whether the row `id` slid under the pointer a moment before `at` (the
// time of the press, `press_time`). `list` is a ref of the list's element, `items` the list's
// items and `v` its windowed list (use_window.js).
//
// A draw notes only where its rows stand; what lies under the pointer is looked up once the
// frame that shows it is painted (its layout done by then), or at a press before that, so that
// no draw (a view switch of a long list among them) pays for a layout of its own.
export function use_slid_rows(list, items, v) {
  const state = useRef(null);
  if (!state.current) {
    follow_pointer();
    const s = { slid: null, drawn: { items: null, places: new Map() }, pending: null };
    s.look = () => {
      const seen = s.pending;
      s.pending = null;
      waiting.delete(s.look);
      if (!seen || !pointer.at) return;
      const element = document.elementFromPoint(pointer.at[0], pointer.at[1]);
      const id = task_of(element);
      const mine = id !== null && !!list.current?.contains(element);
      if (mine && id !== pointer.under && moved(id, seen.was, s.drawn)) s.slid = { id, moment: seen.moment };
      pointer.under = id;
    };
    s.check = (id, at) => {
      s.look();
      return s.slid !== null && s.slid.id === id && within_moment(s.slid.moment, at);
    };
    state.current = s;
  }
  const s = state.current;

  useLayoutEffect(() => {
    const was = s.drawn;
    s.drawn = { items, places: places_of(items, v) };
    if (!pointer.at || s.pending) return;
    s.pending = { was, moment: moment_from_paint(s.look) };
    waiting.add(s.look);
  });
  return s.check;
}
