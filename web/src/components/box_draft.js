// A capture box's text is kept as it is typed (resume.js), so that a page loaded again after
// its web process died or its program crashed shows it again in the box, focused, with the
// caret at its end. A box holds only what has not been sent: a thought sent with Enter is the
// backend's from then on (lib/sent_captures.js) and never comes back into a box.
import { useLayoutEffect } from 'preact/hooks';
import { read_box_draft, write_box_draft } from '../lib/resume.js';
import { kept_captures } from '../lib/sent_captures.js';
import { put_back, typed_back } from './typed_back.js';

// One box shows at a time (the list's or Home's): one record for both. `held`: the box is empty
// and has the keys since its Enter, so that the keys typed on across a death, the thought
// already answered, still come back into it.
const kept = { where: 'list', text: '', held: false };
let came_back; // what the page was loaded again with, until a box of its kind takes it

const keep = () => write_box_draft(kept);

// What the page was loaded again with, read once as it starts: the box with its text (empty for
// one that had the keys since its Enter), or else the box that sent the last thought not
// answered yet, empty (it had the keys then, and the keys typed on go into it); null for none.
// A box's record older than that thought's Enter (the page died before the box's own write
// reached its storage) held the thought's text, which went with the thought.
export function box_coming_back() {
  if (came_back === undefined) {
    const last = kept_captures(['list', 'home']).at(-1);
    const box = read_box_draft();
    if (last && (!box || last.press > box.press)) came_back = { where: last.where, text: '' };
    else came_back = box && { where: box.where, text: box.text };
  }
  return came_back;
}

// The text the box `where` comes back with, or null.
function take_came_back(where) {
  box_coming_back();
  if (!came_back || came_back.where !== where) return null;
  const { text } = came_back;
  came_back = null;
  return text;
}

function let_go() {
  if (!kept.held) return;
  kept.held = false;
  keep();
}

// For the box `where` ("list" or "home") whose field is `input` (a ref): `typed(event)` keeps
// what is in it; `sent()` empties it, its text sent (to be kept by the sender before this);
// `focused()` and `left()` for the field's focus and blur.
export function use_box_draft(where, input) {
  useLayoutEffect(() => {
    const text = take_came_back(where);
    if (text !== null && input.current) {
      Object.assign(kept, { where, text, held: !text });
      keep();
      put_back(input.current, text);
      typed_back('box');
    }
    return () => kept.where === where && let_go();
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  const typed = (event) => {
    Object.assign(kept, { where, text: event.currentTarget.value });
    keep();
  };
  const sent = () => {
    input.current.value = '';
    Object.assign(kept, { where, text: '', held: true });
    keep();
  };
  // The field taking the focus (Ctrl+N, a click) has the keys from then on: a page loaded
  // again after its process died before any text was kept puts the focus back into the box,
  // so that the keys typed on still go into it.
  const focused = (event) => {
    Object.assign(kept, { where, text: event.currentTarget.value, held: true });
    keep();
  };
  // Leaving the field for another part of the page lets the keys go; a window losing the focus
  // does not (they come back with it).
  const left = () => kept.where === where && document.hasFocus() && let_go();
  return { typed, sent, focused, left };
}
