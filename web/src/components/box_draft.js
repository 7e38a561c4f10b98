// A capture box's text is kept as it is typed (resume.js), and each thought sent with Enter
// until its capture is answered, so that a page loaded again after its web process died or its
// program crashed shows it again in the box, focused, with the caret at its end. A capture that
// fails puts its text back in front of what was typed since.
import { useLayoutEffect } from 'preact/hooks';
import { read_box_draft, write_box_draft } from '../lib/resume.js';
import { put_back, typed_back } from './typed_back.js';

// One box shows at a time (the list's or Home's): one record for both.
const kept = { where: 'list', text: '', sending: [] };
let came_back; // what the page was loaded again with, until a box of its kind takes it

const keep = () => write_box_draft(kept);

function take_came_back(where) {
  if (came_back === undefined) came_back = read_box_draft();
  if (!came_back || came_back.where !== where) return null;
  const text = [...came_back.sending, came_back.text].filter(Boolean).join(' ');
  came_back = null;
  return text;
}

// For the box `where` ("list" or "home") whose field is `input` (a ref): `typed(event)` keeps
// what is in it; `send(text, capture)` empties it and keeps `text` until `capture(text)` (a
// promise of true, false, or null when it failed) has settled.
export function use_box_draft(where, input) {
  useLayoutEffect(() => {
    const text = take_came_back(where);
    if (text === null || !input.current) return;
    Object.assign(kept, { where, text, sending: [] });
    keep();
    put_back(input.current, text);
    typed_back('box');
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  const typed = (event) => {
    Object.assign(kept, { where, text: event.currentTarget.value });
    keep();
  };
  const send = (text, capture) => {
    const field = input.current;
    field.value = '';
    Object.assign(kept, { where, text: '' });
    kept.sending.push(text);
    keep();
    Promise.resolve(capture(text))
      .catch(() => null)
      .then((result) => {
        kept.sending.splice(kept.sending.indexOf(text), 1);
        if (result === null && field.isConnected) {
          field.value = field.value ? `${text} ${field.value}` : text;
          kept.text = field.value;
        }
        keep();
      });
  };
  return { typed, send };
}
