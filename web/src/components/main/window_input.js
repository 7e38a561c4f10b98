// The main window's keyboard shortcuts and its "click elsewhere closes the editor".
import { useEffect, useRef } from 'preact/hooks';
import { is_fresh } from '../../lib/focus_title.js';

const in_field = (target) =>
  !!target &&
  (['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName) || target.isContentEditable) &&
  !is_fresh(target);

// `actions`: capture, search, undo, redo, today, escape, text_size(step).
export function use_keyboard(actions) {
  const latest = useRef(actions);
  latest.current = actions;
  useEffect(() => {
    const on_key = (event) => {
      const a = latest.current;
      const mod = event.ctrlKey || event.metaKey;
      const field = in_field(event.target);
      const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
      if (mod && !event.altKey && (key === '=' || key === '+' || key === '-' || key === '0')) {
        event.preventDefault();
        a.text_size(key === '0' ? 0 : key === '-' ? -1 : 1);
      } else if (mod && key === 'n') {
        event.preventDefault();
        a.capture();
      } else if (mod && key === 'f') {
        event.preventDefault();
        a.search();
      } else if (field) {
        // the field's own keys, its own undo included
      } else if (mod && ((key === 'z' && event.shiftKey) || key === 'y')) {
        event.preventDefault();
        a.redo();
      } else if (mod && key === 'z') {
        event.preventDefault();
        a.undo();
      } else if (key === 't' && !mod && !event.altKey) {
        event.preventDefault();
        a.today();
      } else if (key === 'Escape') {
        a.escape();
      }
    };
    window.addEventListener('keydown', on_key);
    return () => window.removeEventListener('keydown', on_key);
  }, []);
}

// Elements inside which a press does not close the editor. The selected row stands in for the
// editor's own box until the row opens an editor.
const PANELS = '.detail, .popover, .menu, .viewer, .dialog-back, .toast, .error, .sync-panel, .task.selected';

// Whether `element` is inside one of those panels.
export const in_panel = (element) => element instanceof Element && !!element.closest(PANELS);

// A press and release both outside every panel, with at most 10 px of movement along each
// axis, calls `close` while `active()` holds; a longer movement or a cancelled pointer does not.
export function use_click_away(active, close) {
  const latest = useRef({ active, close });
  latest.current = { active, close };
  useEffect(() => {
    let press = null;
    const outside = (event) => !in_panel(event.target);
    const down = (event) => {
      press = latest.current.active() && outside(event) ? { x: event.clientX, y: event.clientY } : null;
    };
    const up = (event) => {
      const start = press;
      press = null;
      if (!start || !outside(event) || !latest.current.active()) return;
      if (Math.abs(event.clientX - start.x) <= 10 && Math.abs(event.clientY - start.y) <= 10) latest.current.close();
    };
    const cancel = () => {
      press = null;
    };
    window.addEventListener('pointerdown', down, true);
    window.addEventListener('pointerup', up, true);
    window.addEventListener('pointercancel', cancel, true);
    return () => {
      window.removeEventListener('pointerdown', down, true);
      window.removeEventListener('pointerup', up, true);
      window.removeEventListener('pointercancel', cancel, true);
    };
  }, []);
}
