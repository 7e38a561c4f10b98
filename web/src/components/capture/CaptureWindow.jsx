// The one-line quick-capture window: Enter puts the text into the Inbox and hides the window;
// Escape or leaving the window hides it. Only a failed capture keeps the text for a retry: once
// the task is stored, a failing "captured" notice does not (a retry would store it twice).
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { api } from '../../bridge/api.js';
import { events } from '../../bridge/events.js';
import { emit, error_text, hide_window, listen } from '../../bridge/shell.js';

const HINT = 'Capture to the Inbox...  (Enter to save, Esc to cancel)';

// Makes the field's placeholder small enough to be read whole (down to 60% of its size; past
// that it is cut): a placeholder wraps nowhere, and not every web view ends it in an ellipsis.
function fit_hint(input) {
  if (!input) return;
  input.style.removeProperty('--hint-scale');
  const style = getComputedStyle(input, '::placeholder');
  const ctx = document.createElement('canvas').getContext('2d');
  if (!ctx) return;
  ctx.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
  const room =
    input.clientWidth -
    parseFloat(getComputedStyle(input).paddingLeft) -
    parseFloat(getComputedStyle(input).paddingRight) -
    2;
  const width = ctx.measureText(input.placeholder).width;
  if (width > room && width > 0) input.style.setProperty('--hint-scale', String(Math.max(0.6, room / width)));
}

export function CaptureWindow() {
  const [text, set_text] = useState('');
  const [error, set_error] = useState('');
  const field = useRef(null);

  function hide() {
    set_text('');
    set_error('');
    hide_window().catch(() => {});
  }

  async function save() {
    const title = field.current.value.trim();
    if (!title) return hide();
    try {
      await api.capture(title);
    } catch (e) {
      set_error(error_text(e));
      return undefined;
    }
    emit(events.captured).catch(() => {});
    api.syncSoon().catch(() => {});
    return hide();
  }

  useLayoutEffect(() => fit_hint(field.current), [error]);
  useEffect(() => {
    const refit = () => fit_hint(field.current);
    window.addEventListener('resize', refit);
    return () => window.removeEventListener('resize', refit);
  }, []);

  useEffect(() => {
    field.current?.focus();
    const opened = listen(events.capture_open, () => {
      set_error('');
      setTimeout(() => field.current?.focus(), 30);
    });
    window.addEventListener('blur', hide);
    return () => {
      window.removeEventListener('blur', hide);
      opened.then((stop) => stop());
    };
  }, []);

  const on_key = (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      save();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      hide();
    }
  };

  return (
    <div class="quick-capture">
      <span class="qc-ico">📥</span>
      <input
        ref={field}
        type="text"
        aria-label="Capture to the Inbox"
        value={text}
        placeholder={error || HINT}
        onInput={(event) => set_text(event.currentTarget.value)}
        onKeyDown={on_key}
      />
    </div>
  );
}
