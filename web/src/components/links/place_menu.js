// Menus drawn over the page at a point: a portal into the page's ".app" element (the body
// when there is none), kept at least 8 px inside the window.
import { useEffect, useLayoutEffect, useState } from 'preact/hooks';
import { use_outside_press } from '../outside_press.js';

export const menu_root = () => document.querySelector('.app') || document.body;

export function clamp_into_window(x, y, width, height) {
  return {
    left: Math.max(8, Math.min(x, window.innerWidth - width - 8)),
    top: Math.max(8, Math.min(y, window.innerHeight - height - 8)),
  };
}

// The menu's place: first at (x, y), then moved inside the window once it is drawn and
// whenever `again` changes.
export function use_menu_place(box, x, y, again) {
  const [place, set_place] = useState({ left: x, top: y });
  useLayoutEffect(() => {
    if (!box.current) return;
    const { width, height } = box.current.getBoundingClientRect();
    set_place(clamp_into_window(x, y, width, height));
  }, [box, x, y, again]);
  return place;
}

// A press outside `box` (caught before other handlers, and swallowed as every menu's closing
// press is: outside_press.js) and Escape (not stopped, so the main window sees it too) call
// `close`.
export function use_menu_close(box, close) {
  use_outside_press(true, box, close);
  useEffect(() => {
    const key = (event) => {
      if (event.key === 'Escape') close();
    };
    document.addEventListener('keydown', key, true);
    return () => document.removeEventListener('keydown', key, true);
    // For the menu's life: `close` closes the same menu from any render.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
}

// Presses and clicks inside a menu stay there; no context menu of the web view.
export const menu_guards = {
  onClick: (event) => event.stopPropagation(),
  onPointerDown: (event) => event.stopPropagation(),
  onMouseDown: (event) => event.stopPropagation(),
  onTouchStart: (event) => event.stopPropagation(),
  onContextMenu: (event) => event.preventDefault(),
};
