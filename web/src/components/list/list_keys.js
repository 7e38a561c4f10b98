// Home, End, Page Up and Page Down move the shown list, wherever the focus is (outside fields,
// menus and dialogs): to its header, to its last row, a page up or down. The list is windowed,
// so these go through its virtualizer, which measures the rows it comes to and keeps scrolling
// until the end it was asked for holds; the browser's own keys would stop at the end of the
// rows measured so far.
import { useEffect, useRef } from 'preact/hooks';

const OWN_KEYS = '.dialog-back, .settings-menu, .menu, .popover, .sort-menu, .icon-menu';

function is_field(target) {
  return !!target && (['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName) || !!target.isContentEditable);
}

// The move a key asks for: "top", "end", "up", "down", or null for a key left alone.
export function list_key_move(event) {
  if (event.defaultPrevented || event.altKey || event.metaKey || event.shiftKey) return null;
  const target = event.target instanceof Element ? event.target : null;
  if (is_field(target) || target?.closest(OWN_KEYS)) return null;
  if (event.key === 'Home') return 'top';
  if (event.key === 'End') return 'end';
  if (event.ctrlKey) return null;
  if (event.key === 'PageUp') return 'up';
  if (event.key === 'PageDown') return 'down';
  return null;
}

// The distance of one page in an area `height` pixels high: most of it, one row kept in view.
export const page_step = (height) => Math.max(height * 0.875, height - 48);

// Frames the area's height must hold, at its end, before End lets go of the end.
const END_STEADY_FRAMES = 10;
const END_MAX_FRAMES = 240;

// The virtualizer settles at the end once it has held for two frames, but a row drawn there can
// be measured a frame or more later and grow the list below the area's bottom. So after End the
// area follows its end until its height holds, or until the person scrolls it elsewhere.
function follow_end(area) {
  let at = area.scrollTop;
  let height = area.scrollHeight;
  let steady = 0;
  let frames = 0;
  const step = () => {
    if (!area.isConnected || Math.abs(area.scrollTop - at) > 1) return; // scrolled elsewhere
    const end = area.scrollHeight - area.clientHeight;
    if (area.scrollTop < end - 1) area.scrollTo({ top: end });
    at = area.scrollTop;
    steady = area.scrollHeight === height ? steady + 1 : 0;
    height = area.scrollHeight;
    frames += 1;
    if (steady < END_STEADY_FRAMES && frames < END_MAX_FRAMES) requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
}

export function use_list_keys(v, scroller) {
  const latest = useRef({ v, scroller });
  latest.current = { v, scroller };
  useEffect(() => {
    const on_key = (event) => {
      const move = list_key_move(event);
      const area = latest.current.scroller();
      // A dialog or the settings menu over the page takes the keys for itself.
      if (!move || !area || document.querySelector('.dialog-back, .settings-menu')) return;
      event.preventDefault();
      const list = latest.current.v;
      if (move === 'top') list.scrollToOffset(0);
      else if (move === 'end') list.scrollToEnd({ onSettled: (reached) => reached && follow_end(area) });
      else list.scrollBy((move === 'up' ? -1 : 1) * page_step(area.clientHeight));
    };
    window.addEventListener('keydown', on_key);
    return () => window.removeEventListener('keydown', on_key);
  }, []);
}
