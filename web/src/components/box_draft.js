// A capture box's text is kept as it is typed (resume.js), and each thought sent with Enter
// until its capture is answered, so that a page loaded again after its web process died or its
// program crashed shows it again in the box, focused, with the caret at its end. A capture that
// fails puts its text back in front of what was typed since.
//
// Each capture carries the task id chosen at its Enter. A capture the page ended before it was
// answered may have been stored: the new page asks for its id and puts back, in front of what
// the box holds by then, only what the backend does not have (stored_captures.js). One that
// comes back alone in the box and is sent again as it came back (an Enter the shell hands the
// new page again, or the person's) goes under the same id, which the backend stores once. Text
// changed or joined to more is a new capture.
import { useLayoutEffect } from 'preact/hooks';
import { new_id } from '../lib/new_id.js';
import { read_box_draft, write_box_draft } from '../lib/resume.js';
import { ask_early, not_stored, put_unstored_back } from './stored_captures.js';
import { put_back, typed_back } from './typed_back.js';

// One box shows at a time (the list's or Home's): one record for both.
const kept = { where: 'list', text: '', sending: [], back: null };
let came_back; // what the page was loaded again with, until a box of its kind takes it

const keep = () => write_box_draft(kept);

// Asks the backend about the captures the page before this one left unanswered, as the page
// starts (the box asks for its answers once it is drawn).
export function ask_box_early() {
  if (came_back === undefined) came_back = read_box_draft();
  ask_early([...(came_back?.sending ?? []), came_back?.back].map((sent) => sent?.id));
}

// What the box `where` comes back with: the captures still to be asked about (a capture shown
// back and not sent again counts as one, its text being the box's), and the box's own text.
function take_came_back(where) {
  if (came_back === undefined) came_back = read_box_draft();
  if (!came_back || came_back.where !== where) return null;
  const { sending, text, back } = came_back;
  came_back = null;
  if (sending.length === 0 && back?.id && back.text === text) return { sending: [back], text: '' };
  return { sending, text };
}

// For the box `where` ("list" or "home") whose field is `input` (a ref): `typed(event)` keeps
// what is in it; `send(text, capture)` empties it and keeps `text` until `capture(text, id)` (a
// promise of true, false, or null when it failed) has settled.
export function use_box_draft(where, input) {
  useLayoutEffect(() => {
    const back = take_came_back(where);
    if (back === null || !input.current) return;
    const field = input.current;
    // The box's own text is back at once, and the keys typed meanwhile go on after it; the
    // captures asked about stay kept, should this page end too, and the ones not stored go in
    // front of what the box holds once the backend has answered.
    Object.assign(kept, { where, text: back.text, sending: [...back.sending], back: null });
    keep();
    put_back(field, back.text);
    typed_back('box');
    if (back.sending.length === 0) return;
    not_stored(back.sending).then((unstored) => {
      const gone = !field.isConnected; // its view was left: they stay kept
      kept.sending = kept.sending.filter((sent) => !back.sending.includes(sent) || (gone && unstored.includes(sent)));
      if (!gone) {
        const alone = put_unstored_back(field, unstored);
        Object.assign(kept, { where, text: field.value, back: alone });
      }
      keep();
    });
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  const typed = (event) => {
    if (kept.where !== where) kept.back = null;
    Object.assign(kept, { where, text: event.currentTarget.value });
    keep();
  };
  const send = (text, capture) => {
    const field = input.current;
    const again = kept.where === where && kept.back?.text === text;
    const sent = { text, id: again ? kept.back.id : new_id() };
    field.value = '';
    Object.assign(kept, { where, text: '', back: null });
    kept.sending.push(sent);
    keep();
    Promise.resolve(capture(text, sent.id))
      .catch(() => null)
      .then((result) => {
        kept.sending.splice(kept.sending.indexOf(sent), 1);
        if (result === null && field.isConnected) {
          field.value = field.value ? `${text} ${field.value}` : text;
          kept.text = field.value;
        }
        keep();
      });
  };
  return { typed, send };
}
