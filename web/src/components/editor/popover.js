// What the editor's pop-overs share: closing on a press outside their block and on Escape
// (caught before every other handler and stopped, so the editor stays open), and hanging by
// their button without leaving the window.
import { useEffect, useLayoutEffect } from 'preact/hooks';
import { use_outside_press } from '../outside_press.js';

// While `open`, a press outside `box` calls `outside(event)` and does nothing else
// (outside_press.js), and Escape calls `escape()`.
export function use_dismiss(open, box, outside, escape) {
  use_outside_press(open, box, outside);
  useEffect(() => {
    if (!open) return undefined;
    const key = (event) => {
      if (event.key !== 'Escape') return;
      event.stopPropagation();
      event.stopImmediatePropagation();
      escape();
    };
    window.addEventListener('keydown', key, true);
    return () => window.removeEventListener('keydown', key, true);
  });
}

// Keeps a pop-over that hangs under its anchor (its positioned parent) inside the window and
// the scrolling area it lies in (which would cut it off), 8 px from each edge: it moves left
// when it would pass the right edge, never closer than 8 px to the left one (or right when it
// would pass the left edge), and `vertical_place` says where it goes up or down. Placed afresh
// whenever `when` changes; when only its content grows or shrinks (a list opened inside it) or
// the page scrolls under it, it stays where it is as long as it fits there, so that nothing the
// pointer is on moves.
export function use_keep_inside(pop, when) {
  useLayoutEffect(() => {
    const el = pop.current;
    if (!el) return undefined;
    place_inside(el);
    if (typeof ResizeObserver === 'undefined') return undefined;
    let content = el.scrollHeight;
    const refit = () => {
      if (el.scrollHeight === content) return;
      keep_inside(el);
      content = el.scrollHeight;
    };
    const sizes = new ResizeObserver(refit);
    const watch = () => {
      for (const child of el.children) sizes.observe(child);
    };
    watch();
    const children = new MutationObserver(() => {
      watch();
      refit();
    });
    children.observe(el, { childList: true });
    // The page scrolling under it (the editor scrolling itself into view) or a smaller window.
    const moved = () => keep_inside(el);
    document.addEventListener('scroll', moved, true);
    window.addEventListener('resize', moved);
    return () => {
      sizes.disconnect();
      children.disconnect();
      document.removeEventListener('scroll', moved, true);
      window.removeEventListener('resize', moved);
    };
    // `when` is the caller's own list of what moves the pop-over.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, when);
}

const EDGE = 8;
const GAP = 4;

// Where a pop-over of `height` goes, in window coordinates: under its anchor where CSS puts
// it (`under`, its top) when it fits there; else just above the anchor (whose top is
// `anchor`); else shifted to end at the room's bottom, over its anchor; else from the room's
// top, scrolling inside itself. Gives the top (null: where CSS puts it) and the height it may
// take when it must scroll (else null).
export function vertical_place(height, { under, anchor, top, bottom }) {
  if (under + height <= bottom) return { top: null, max: null };
  if (anchor - GAP - height >= top) return { top: anchor - GAP - height, max: null };
  if (height <= bottom - top) return { top: bottom - height, max: null };
  return { top, max: bottom - top };
}

// What is scrolled into view inside the pop-over stops above its confirm button, which stays at
// its foot while it scrolls (its text, and so its height, changes with the choice).
function clear_foot(el) {
  const foot = el.querySelector('.cal-set');
  el.style.scrollPaddingBottom = foot ? `${foot.offsetHeight + 12}px` : '';
}

// A pop-over that scrolls inside itself carries the class "scrolls" (its confirm button then
// stays at its foot).
function unbound(el) {
  el.style.maxHeight = '';
  el.style.overflowY = '';
  el.classList.remove('scrolls');
}

function bound(el, max) {
  el.style.maxHeight = `${max}px`;
  el.style.overflowY = 'auto';
  el.classList.add('scrolls');
}

// The room a pop-over may take: the window, and the box of every scrolling or clipping block
// around it (the main area, beside the sidebar), less the edge.
function room_of(el) {
  const room = { left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight };
  for (let up = el.parentElement; up && up !== document.body; up = up.parentElement) {
    const style = getComputedStyle(up);
    if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
    const box = up.getBoundingClientRect();
    room.left = Math.max(room.left, box.left);
    room.top = Math.max(room.top, box.top);
    room.right = Math.min(room.right, box.right);
    room.bottom = Math.min(room.bottom, box.bottom);
  }
  return { left: room.left + EDGE, top: room.top + EDGE, right: room.right - EDGE, bottom: room.bottom - EDGE };
}

function place_inside(el) {
  clear_foot(el);
  el.style.left = '';
  el.style.right = '';
  el.style.top = '';
  unbound(el);
  const room = room_of(el);
  el.style.maxWidth = `${Math.max(0, room.right - room.left)}px`;
  const box = el.getBoundingClientRect();
  const past_right = box.right - room.right;
  const past_left = room.left - box.left;
  const shift = past_right > 0 ? -Math.max(0, Math.min(past_right, box.left - room.left)) : Math.max(0, past_left);
  if (shift !== 0) {
    el.style.left = `${el.offsetLeft + shift}px`;
    el.style.right = 'auto';
  }
  const anchor = el.offsetParent;
  if (!anchor) return;
  const at = anchor.getBoundingClientRect().top;
  const { top, max } = vertical_place(box.height, { under: box.top, anchor: at, top: room.top, bottom: room.bottom });
  if (max !== null) bound(el, max);
  if (top !== null) el.style.top = `${top - at - anchor.clientTop}px`;
}

// After its content or the page moved: where it is, when it fits there with its top kept
// (and within its scroll bound, if it has one); otherwise placed afresh.
function keep_inside(el) {
  clear_foot(el);
  const room = room_of(el);
  const inside = (box) =>
    box.top >= room.top && box.bottom <= room.bottom && box.left >= room.left - 0.5 && box.right <= room.right + 0.5;
  if (el.style.maxHeight && el.scrollHeight > el.clientHeight && inside(el.getBoundingClientRect())) return;
  unbound(el);
  if (!inside(el.getBoundingClientRect())) place_inside(el);
}

// A text area as high as its content (plus 2 px for the border), never scrolling.
const fitted = new WeakMap(); // a text area: the text it was last fitted to
export function fit_height(el) {
  if (!el) return;
  el.style.height = 'auto';
  el.style.height = `${el.scrollHeight + 2}px`;
  fitted.set(el, el.value);
}

// The same, unless it was last fitted to the text it holds and nothing else about it changed
// since (the caller knows): each fitting lays the page out.
export function fit_changed(el) {
  if (el && fitted.get(el) !== el.value) fit_height(el);
}

// The input handler of a growing text area: keeps the text and fits the height.
export const grow = (set) => (event) => {
  set(event.currentTarget.value);
  fit_height(event.currentTarget);
};
