// What the editor's pop-overs share: closing on a press outside their block and on Escape
// (caught before every other handler and stopped, so the editor stays open), and hanging
// under their button without leaving the window on the right.
import { useEffect, useLayoutEffect } from 'preact/hooks';

// While `open`, a mouse press outside `box` calls `outside(event)` and Escape calls `escape()`.
export function use_dismiss(open, box, outside, escape) {
  useEffect(() => {
    if (!open) return undefined;
    const press = (event) => {
      if (box.current && !box.current.contains(event.target)) outside(event);
    };
    const key = (event) => {
      if (event.key !== 'Escape') return;
      event.stopPropagation();
      event.stopImmediatePropagation();
      escape();
    };
    document.addEventListener('mousedown', press, true);
    window.addEventListener('keydown', key, true);
    return () => {
      document.removeEventListener('mousedown', press, true);
      window.removeEventListener('keydown', key, true);
    };
  });
}

// Moves the pop-over left when it would pass the window's right edge less 8 px, never closer
// than 8 px to the left edge; measured again whenever `when` changes.
export function use_keep_right(pop, when) {
  useLayoutEffect(() => {
    const el = pop.current;
    if (!el) return;
    el.style.left = '0px';
    const box = el.getBoundingClientRect();
    const overflow = box.right - (window.innerWidth - 8);
    if (overflow > 0) el.style.left = `${-Math.min(overflow, box.left - 8)}px`;
  }, when);
}

// A text area as high as its content (plus 2 px for the border), never scrolling.
export function fit_height(el) {
  if (!el) return;
  el.style.height = 'auto';
  el.style.height = `${el.scrollHeight + 2}px`;
}

// The input handler of a growing text area: keeps the text and fits the height.
export const grow = (set) => (event) => {
  set(event.currentTarget.value);
  fit_height(event.currentTarget);
};
