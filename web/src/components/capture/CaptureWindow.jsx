// The one-line quick-capture window: Enter puts the text into the Inbox and hides the window;
// Escape hides it and forgets the text. Leaving the window (a click elsewhere) hides it and keeps
// the text for its next showing, also across a reload of the page or a restart of the program
// (the draft lives in local storage until it is sent or cancelled). A thought sent with Enter is
// the backend's from then on: kept until its capture is answered and sent again alone by a page
// loaded before that, never put back into the field (lib/sent_captures.js). One the backend
// refuses shows why, stays kept and goes again alone; the window stays open until it is stored.
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { api } from '../../bridge/api.js';
import { events } from '../../bridge/events.js';
import { emit, error_text, hide_window, listen, take_keys_in } from '../../bridge/shell.js';
import { read_pref, remove_pref, write_pref } from '../../lib/prefs.js';
import { keep_later, presses_kept, read_typed, typed_record } from '../../lib/kept_presses.js';
import { kept_captures, make_capture_sender } from '../../lib/sent_captures.js';
import { put_back } from '../typed_back.js';

const HINT = 'Capture to the Inbox...  (Enter to save, Esc to cancel)';
const DRAFT_KEY = 'brindo.captureDraft';

function keep_draft(text) {
  const record = typed_record(text);
  keep_later(DRAFT_KEY, () => {
    if (record) write_pref(DRAFT_KEY, record);
    else remove_pref(DRAFT_KEY);
  });
}

// The text a page before this one left in the field, read as the window draws (the main
// window's page imports this module too). The draft carries the latest key press with its
// text (lib/kept_presses.js); a thought kept as sent carries its Enter's, and a draft older
// than that Enter held the thought's text, which went with it.
function kept_text() {
  const draft = read_typed(read_pref(DRAFT_KEY));
  const sent = kept_captures(['window']).map((capture) => capture.press);
  presses_kept(Math.max(draft.press, ...sent));
  return sent.some((press) => press > draft.press) ? '' : draft.text;
}

// What the window does with a capture's answer: set as it is drawn.
const answered = { stored: () => {}, refused: () => {} };
const captures = make_capture_sender({
  wheres: ['window'],
  capture: (sent, { settled, retry }) =>
    settled
      .then(() => api.capture(sent.text, undefined, sent.id))
      .then(
        () => {
          emit(events.captured).catch(() => {});
          api.syncSoon().catch(() => {});
          answered.stored();
          return true;
        },
        (e) => {
          if (!retry) answered.refused(e);
          return null;
        },
      ),
});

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
  const [text, set_text] = useState(kept_text);
  const [error, set_error] = useState('');
  const field = useRef(null);
  const shown_error = useRef('');
  shown_error.current = error;

  // Hides the window; `forget` also drops the text.
  function hide(forget) {
    if (forget) {
      set_text('');
      keep_draft('');
    }
    set_error('');
    hide_window().catch(() => {});
  }

  // A refused thought kept the window open with the reason shown: once it is stored, the window
  // does what its Enter would have done, unless something was typed or the window shown again.
  answered.refused = (e) => set_error(error_text(e));
  answered.stored = () => {
    if (shown_error.current && !field.current?.value.trim()) hide(true);
  };

  // The field empties as the capture goes out: what is typed meanwhile (keys typed ahead, held
  // while the page loaded, come in a burst) is the next thought, captured by its own Enter and
  // never lost to this one's end. The window hides once nothing is left in it.
  async function save() {
    const title = field.current.value.trim();
    if (!title) {
      captures.retry_now();
      return hide(true);
    }
    field.current.value = '';
    set_text('');
    const stored = captures.send('window', title);
    keep_draft('');
    if ((await stored) === null) return;
    if (!field.current.value.trim()) hide(true);
  }

  const on_input = (event) => {
    set_text(event.currentTarget.value);
    keep_draft(event.currentTarget.value);
  };

  useLayoutEffect(() => fit_hint(field.current), [error]);
  useEffect(() => {
    const refit = () => fit_hint(field.current);
    window.addEventListener('resize', refit);
    return () => window.removeEventListener('resize', refit);
  }, []);

  // The field has the focus before the page has finished loading, and the shell hands over the
  // keys it held for the page once the field has the focus in a focused window: they go into it.
  useLayoutEffect(() => {
    if (field.current) put_back(field.current);
    captures.resend_kept();
    take_keys_in(() => {
      const input = field.current;
      if (input && document.activeElement !== input) input.focus();
      return Boolean(input) && document.activeElement === input;
    });
  }, []);
  useEffect(() => {
    const opened = listen(events.capture_open, () => {
      set_error('');
      setTimeout(() => field.current?.focus(), 30);
    });
    const left = () => hide(false);
    window.addEventListener('blur', left);
    return () => {
      window.removeEventListener('blur', left);
      opened.then((stop) => stop());
    };
  }, []);

  const on_key = (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      save();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      hide(true);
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
        onInput={on_input}
        onKeyDown={on_key}
      />
    </div>
  );
}
