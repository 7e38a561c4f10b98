// The list's capture box: Enter empties the field at once and captures what was typed, kept
// until it is stored (lib/sent_captures.js).
import { shortcut_hint } from '../../lib/phone.js';
import { use_box_draft } from '../box_draft.js';

export function CaptureBox({ inbox, inputRef, onCapture }) {
  const draft = use_box_draft('list', inputRef);
  const submit = (event) => {
    event.preventDefault();
    const text = inputRef.current.value;
    if (text.trim()) onCapture(text);
    draft.sent();
  };
  return (
    <form class="capture" onSubmit={submit}>
      <span class="plus">+</span>
      <input
        ref={inputRef}
        type="text"
        aria-label="Capture"
        onInput={draft.typed}
        onFocus={draft.focused}
        onBlur={draft.left}
        placeholder={`${inbox ? 'Capture anything...' : 'Add a task here...'}${shortcut_hint('Ctrl+N')}`}
      />
    </form>
  );
}

const SHOW_FLAGS = [
  ['today', 'Today', 'On its day a reminder is on Today too. Off: only the ones you put on Today yourself.'],
  ['scheduled', 'Scheduled', 'Reminders are in Scheduled, by date, like any dated task.'],
  [
    'calendar',
    'Phone calendar',
    'With calendar sync on (Settings on the iPhone), reminders go into that calendar too.',
  ],
];

// Above the Reminders list: where else reminders show.
export function RemindersShowBar({ show, onChange }) {
  return (
    <div class="reminders-show">
      <span class="muted">Also show reminders on</span>
      {SHOW_FLAGS.map(([flag, label, tip]) => (
        <label key={flag} title={tip}>
          <input type="checkbox" checked={!!show[flag]} onChange={() => onChange({ ...show, [flag]: !show[flag] })} />{' '}
          {label}
        </label>
      ))}
    </div>
  );
}
