// The one-line quick-capture window: Enter puts the text into the Inbox and hides the window;
// Escape hides it and forgets the text. Leaving the window (a click elsewhere) hides it and keeps
// the text for its next showing, also across a reload of the page or a restart of the program
// (the draft lives in local storage until it is stored or cancelled; a thought sent with Enter
// stays there until its capture is answered, and a page loaded again before that shows it in
// the field again, in front of what is typed there, unless the backend has it stored). A failed
// capture puts its text back for a retry and shows why; once the task is stored, a failing
// "captured" notice does not (a retry would store it twice).
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { api } from '../../bridge/api.js';
import { events } from '../../bridge/events.js';
import { emit, error_text, hide_window, listen, take_keys_in } from '../../bridge/shell.js';
import { new_id } from '../../lib/new_id.js';
import { read_pref, remove_pref, write_pref } from '../../lib/prefs.js';
import { presses_kept, read_typed, typed_record } from '../../lib/kept_presses.js';
import { storage_settled } from '../../lib/resume.js';
import { ask_early, not_stored, put_unstored_back } from '../stored_captures.js';
import { put_back } from '../typed_back.js';

const HINT = 'Capture to the Inbox...  (Enter to save, Esc to cancel)';
const DRAFT_KEY = 'brindo.captureDraft';
const SENDING_KEY = 'brindo.captureSending';
const sending = []; // the thoughts sent and not answered yet, oldest first: {text, id}
// The one thought a page before this one sent and never heard back about, shown alone in the
// field: sent again as it came back, it goes under the same task id, which the backend stores
// once (it may have been stored as that page ended).
let back = null;

function keep_draft(text) {
  const record = typed_record(text);
  if (record) write_pref(DRAFT_KEY, record);
  else remove_pref(DRAFT_KEY);
  if (sending.length > 0) write_pref(SENDING_KEY, JSON.stringify(sending));
  else remove_pref(SENDING_KEY);
}

// Asks the backend about the thoughts the page before this one left unanswered, as the page
// starts (the field asks for its answers once it is drawn).
export const ask_window_early = () => ask_early(kept_sending().map((sent) => sent.id));

// The thoughts a page before this one sent and had no answer for (an earlier build kept their
// texts alone).
function kept_sending() {
  let unsent = [];
  try {
    unsent = JSON.parse(read_pref(SENDING_KEY, '[]'));
  } catch {
    // none
  }
  if (!Array.isArray(unsent)) return [];
  return unsent
    .map((t) => (typeof t === 'string' ? { text: t, id: null } : { text: t?.text, id: t?.id }))
    .filter((t) => typeof t.text === 'string' && t.text);
}

// The text a page before this one left in the field, shown at once. The thoughts it left
// unanswered stay kept (in `sending`) while the backend is asked which of them it stored
// (`came_back`); the rest go in front of what the field holds once it has answered.
let came_back = [];
let asking = false;
let hide_when_asked = false; // a thought was captured while `asking`
function kept_text() {
  came_back = kept_sending();
  asking = came_back.length > 0;
  sending.push(...came_back);
  // The draft carries the latest key press with its text (lib/kept_presses.js).
  const draft = read_typed(read_pref(DRAFT_KEY));
  presses_kept(draft.press);
  return draft.text;
}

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

  // Hides the window; `forget` also drops the text.
  function hide(forget) {
    if (forget) {
      set_text('');
      keep_draft('');
    }
    set_error('');
    hide_window().catch(() => {});
  }

  function show_text(value) {
    field.current.value = value;
    set_text(value);
    keep_draft(value);
  }

  // The field empties as the capture goes out: what is typed meanwhile (keys typed ahead, held
  // while the page loaded, come in a burst) is the next thought, captured by its own Enter and
  // never lost to this one's end. The window hides once nothing is left in it.
  async function save() {
    const title = field.current.value.trim();
    if (!title) return hide(true);
    const sent = { text: title, id: back?.text === title ? back.id : new_id() };
    back = null;
    sending.push(sent);
    show_text('');
    const answered = () => sending.splice(sending.indexOf(sent), 1);
    try {
      await storage_settled(); // its record with the id first (lib/resume.js)
      await api.capture(title, undefined, sent.id);
      answered();
      keep_draft(field.current.value);
    } catch (e) {
      answered();
      const rest = field.current.value.trim();
      show_text(rest ? `${title} ${rest}` : title);
      set_error(error_text(e));
      return;
    }
    emit(events.captured).catch(() => {});
    api.syncSoon().catch(() => {});
    if (field.current.value.trim()) return;
    if (asking) hide_when_asked = true;
    else hide(true);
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
    if (asking) {
      not_stored(came_back).then((unstored) => {
        for (const sent of came_back) sending.splice(sending.indexOf(sent), 1);
        asking = false;
        const input = field.current;
        back = put_unstored_back(input, unstored);
        show_text(input.value);
        // A thought captured meanwhile left the window open for these.
        if (!input.value.trim() && hide_when_asked) hide(true);
      });
    }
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
