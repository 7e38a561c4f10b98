// A dialog over the dimmed window: a press on the backdrop itself (not on the dialog) or Escape
// closes it, unless it is `busy`. Escape goes to the dialog opened last and no further, so a
// dialog over the editor closes alone and the editor stays.
import { useEffect, useRef } from 'preact/hooks';

const open_dialogs = [];

if (typeof window !== 'undefined') {
  window.addEventListener(
    'keydown',
    (event) => {
      if (event.key !== 'Escape' || open_dialogs.length === 0) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      open_dialogs.at(-1)();
    },
    true,
  );
}

export function DialogBack({ onClose, busy = false, children }) {
  const latest = useRef({ onClose, busy });
  latest.current = { onClose, busy };
  useEffect(() => {
    const escape = () => {
      if (!latest.current.busy) latest.current.onClose();
    };
    open_dialogs.push(escape);
    return () => open_dialogs.splice(open_dialogs.indexOf(escape), 1);
  }, []);
  return (
    <div
      class="dialog-back"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget && !busy) onClose();
      }}
    >
      {children}
    </div>
  );
}
