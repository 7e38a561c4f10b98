// The page-wide flag that a click on a row's title raises before the row opens its editor,
// so that the editor focuses its title field; the editor clears it when it uses it.
let focus_title = false;

export const raise_focus_title = () => {
  focus_title = true;
  hold_typed_ahead();
};

export function take_focus_title() {
  const raised = focus_title;
  focus_title = false;
  return raised;
}

// The text typed between a click on a row's title and its editor's title field taking the focus
// (the task is read first): without a field those keys went nowhere, or acted as the row's keys
// (" twice" became "ice", its T putting the row on Today). Held until the field opens, which
// takes it (take_typed_ahead); a press elsewhere, a field taking the focus, Escape or
// HOLD_BOUND_MS without an editor end the holding, and what it held goes. An Enter is held too
// (the field, once it has the text, is left as its Enter leaves it: the title is saved); the
// keys after it act as they would once the field was left.
const HOLD_BOUND_MS = 10_000;
let held = null; // {text, enter, stop}, while holding

function hold_typed_ahead() {
  held?.stop();
  const on_key = (event) => {
    const mod = event.ctrlKey || event.metaKey || event.altKey;
    if (editable(event.target) || event.key === 'Escape') return stop();
    if (record.enter || mod || event.isComposing) return;
    if (event.key === 'Enter') record.enter = true;
    else if (event.key === 'Backspace' && record.text) record.text = record.text.slice(0, -1);
    else if (event.key.length !== 1) return;
    // As in the field the click opens: until something is typed in it, the row's keys act.
    else if (!record.text && is_row_key(event)) return;
    else record.text += event.key;
    event.preventDefault();
    event.stopImmediatePropagation();
  };
  const on_focus = (event) => editable(event.target) && stop();
  const timer = setTimeout(() => stop(), HOLD_BOUND_MS);
  const stop = () => {
    clearTimeout(timer);
    window.removeEventListener('keydown', on_key, true);
    window.removeEventListener('pointerdown', stop, true);
    window.removeEventListener('focusin', on_focus, true);
    if (held === record) held = null;
  };
  const record = { text: '', enter: false, stop };
  held = record;
  window.addEventListener('keydown', on_key, true);
  window.addEventListener('pointerdown', stop, true);
  window.addEventListener('focusin', on_focus, true);
}

const editable = (target) =>
  !!target && (['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName) || target.isContentEditable);

// What was held since the click on the title (see above), ending the holding: its text ("" when
// none), and whether an Enter followed it.
export function take_typed_ahead() {
  const ahead = { text: held?.text ?? '', enter: held?.enter ?? false };
  held?.stop();
  return ahead;
}

// A field the page focused on the user's behalf (the title of an editor opened by a click on its
// row) is marked fresh: until the user edits in it, the row's keys act as if no field had the
// focus.
export const mark_fresh = (el) => {
  el.dataset.fresh = '1';
};
export const is_fresh = (el) => el?.dataset?.fresh === '1';
export const unmark_fresh = (el) => {
  if (el) delete el.dataset.fresh;
};

// The keys that act on the selected row (T, undo, redo, Escape) and the modifier keys alone.
export function is_row_key(event) {
  const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
  const mod = event.ctrlKey || event.metaKey;
  if (['Shift', 'Control', 'Alt', 'Meta'].includes(key)) return true;
  if (key === 't') return !mod && !event.altKey;
  if (key === 'z' || key === 'y') return mod && !event.altKey;
  return key === 'Escape';
}
