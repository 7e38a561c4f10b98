// A press that closes a pop-over (a date or repeat menu, a row's menu) or the open list inside
// one does that and nothing else: the press, the mouse events that follow it and its click are
// stopped on the window before any other listener of the page, so that what lies under the
// pointer (a row's check, a title, a button) does not act on it, and the mouse press does not
// move the focus. One listener serves every open pop-over, so the order is the same whichever
// opened first.
import { useEffect, useRef } from 'preact/hooks';

const layers = new Set(); // the open pop-overs: { press(event) -> whether it closed }
let open_list = null; // { box, menu, close }
let swallowing = false; // the rest of a swallowed press is stopped too
let closes_on_click = null; // a press that passes on to the menu closes its list on its click
let by_pointer = false; // the mouse press's pointer press was looked at already

function stop(event) {
  event.preventDefault();
  event.stopImmediatePropagation();
}

// A press inside the open list's menu on one of these goes on to it: the menu's confirm button
// and a day of its month grid (which becomes the picked day).
const PASSES = '.cal-set:not(:disabled), .cal-day';

// Whether the press was swallowed.
function look_at(event) {
  if (open_list && !open_list.box.contains(event.target)) {
    const { menu, close } = open_list;
    if (menu.contains(event.target)) {
      if (event.target.closest?.(PASSES)) {
        closes_on_click = close;
        return false;
      }
      open_list = null;
      close();
      return true;
    }
    // Outside the whole menu: the list closes and the menu closes as it does without it.
    open_list = null;
    close();
  }
  let closed = false;
  for (const layer of [...layers]) if (layer.press(event)) closed = true;
  return closed;
}

if (typeof window !== 'undefined') {
  window.addEventListener(
    'pointerdown',
    (event) => {
      swallowing = false;
      closes_on_click = null;
      by_pointer = true;
      if (!look_at(event)) return;
      swallowing = true;
      // Not cancelled: the mouse press that follows is, which keeps the focus where it is.
      event.stopImmediatePropagation();
    },
    true,
  );
  window.addEventListener(
    'mousedown',
    (event) => {
      const looked = by_pointer;
      by_pointer = false;
      if (swallowing) return stop(event);
      if (looked || !look_at(event)) return undefined;
      swallowing = true;
      return stop(event);
    },
    true,
  );
  for (const type of ['pointerup', 'mouseup', 'contextmenu', 'auxclick', 'click']) {
    window.addEventListener(
      type,
      (event) => {
        if (type === 'click' && closes_on_click) {
          const close = closes_on_click;
          closes_on_click = null;
          open_list = null;
          close();
        }
        if (!swallowing) return;
        stop(event);
        if (type === 'click') swallowing = false;
      },
      true,
    );
  }
  window.addEventListener(
    'keydown',
    () => {
      swallowing = false;
    },
    true,
  );
}

// While `open`, a press outside `box` (a ref) calls `outside(event)` and is swallowed.
export function use_outside_press(open, box, outside) {
  const latest = useRef(outside);
  latest.current = outside;
  useEffect(() => {
    if (!open) return undefined;
    const layer = {
      press: (event) => {
        if (!box.current || box.current.contains(event.target)) return false;
        latest.current(event);
        return true;
      },
    };
    layers.add(layer);
    return () => layers.delete(layer);
  }, [open, box]);
}

// The one open list inside a pop-over (the time list, whose block is `box`; null when none is
// open): a press inside its menu (the pop-over and its button) but outside the list closes the
// list and does nothing else, but for the menu's confirm button and its days, which act and
// close the list on their click; a press outside the whole menu closes the list and goes on to
// the menu, which closes (and may save) as it does without the list.
export function set_open_list(box, close) {
  open_list = box ? { box, menu: box.closest('.datemenu') ?? box.closest('.popover') ?? box, close } : null;
}

export function is_open_list(box) {
  return !!open_list && open_list.box === box;
}
