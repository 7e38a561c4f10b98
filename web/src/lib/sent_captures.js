// A thought sent with Enter from a capture box (a list's, Home's, the phone's add) or from the
// capture window is the backend's from then on. It is kept in local storage, under a key of its
// own with the task id chosen at its Enter, until the backend has answered that it has it, and
// it never goes back into a field: joined to what is typed there, it would be stored as part of
// another thought. A page that ended before the answer left it kept, and the next page of its
// window sends it again, alone and under the same id, which the backend stores once. One that
// the backend refused (its store could not be written, say) stays kept too and goes again
// alone: before the next thought sent from its window, after a pause that grows while the page
// lives, and at the next start.
import { new_id } from './new_id.js';
import { pref_keys, read_pref, remove_pref, write_pref } from './prefs.js';
import { highest_press, press_now, storage_settled } from './kept_presses.js';

const PREFIX = 'brindo.sentCapture.';
export const RETRY_FIRST_MS = 2000;
export const RETRY_MOST_MS = 60000;

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;

// A kept capture: {id, text, where ("list", "home" or "window"), placement (the `Placement` it
// goes with; null for the Inbox), at (the time of its Enter), n (its Enter's count in its
// page, for two in the same millisecond), press (the number of the key press the page had at
// its Enter, 0: none; kept_presses.js)}, or null for a record that is not one. Its record is
// written before its box's, so a page loaded again that finds the box's record finds this one;
// the Enter's press it carries tells that page that the Enter was had, whatever became of the
// box's record.
function read_one(key) {
  try {
    const sent = JSON.parse(read_pref(key));
    if (typeof sent?.text !== 'string' || !sent.text || typeof sent.where !== 'string') return null;
    return {
      id: key.slice(PREFIX.length),
      text: sent.text,
      where: sent.where,
      placement: sent.placement && typeof sent.placement === 'object' ? sent.placement : null,
      at: typeof sent.at === 'number' ? sent.at : 0,
      n: typeof sent.n === 'number' ? sent.n : 0,
      press: highest_press([sent]),
    };
  } catch {
    return null;
  }
}

function keep(sent) {
  const { id, text, where, placement, at, n, press } = sent;
  write_pref(PREFIX + id, JSON.stringify({ text, where, placement, at, n, press }));
}

// The captures of the boxes `wheres` kept and not known to be stored, in the order of their
// Enters.
export function kept_captures(wheres) {
  return pref_keys(PREFIX)
    .map(read_one)
    .filter((sent) => sent && wheres.includes(sent.where))
    .sort((a, b) => a.at - b.at || a.n - b.n);
}

// Moves the thoughts that an earlier build kept as sent and not answered into records of their
// own, so that none is lost at an upgrade: the main window's (`window_kind` "main") were kept
// with its capture box's text in `brindo.captureBox`, in the window's session storage and in
// local storage, the capture window's ("capture") in `brindo.captureSending`. A thought kept
// by a build before those, as its text alone, gets an id now. The older record keeps the rest.
export function take_over_older(
  window_kind,
  { session = globalThis.sessionStorage, lasting = globalThis.localStorage } = {},
) {
  const found = [];
  if (window_kind === 'capture') {
    const sending = read_json(lasting, 'brindo.captureSending');
    if (Array.isArray(sending)) found.push(...sending.map((sent) => [sent, 'window']));
    write_json(lasting, 'brindo.captureSending', null);
  } else {
    for (const storage of [session, lasting]) {
      const box = read_json(storage, 'brindo.captureBox');
      if (!Array.isArray(box?.sending) || box.sending.length === 0) continue;
      const where = box.where === 'home' ? 'home' : 'list';
      found.push(...box.sending.map((sent) => [sent, where]));
      const rest = { ...box };
      delete rest.sending;
      write_json(storage, 'brindo.captureBox', typeof rest.text === 'string' && rest.text ? rest : null);
    }
  }
  found.forEach(([sent, where], n) => {
    const text = typeof sent === 'string' ? sent : sent?.text;
    if (typeof text !== 'string' || !text) return;
    const id = UUID.test(sent?.id) ? sent.id : new_id();
    keep({ id, text, where, placement: null, at: 0, n, press: 0 });
  });
}

function read_json(storage, key) {
  try {
    return JSON.parse(storage?.getItem(key) ?? 'null');
  } catch {
    return null;
  }
}

function write_json(storage, key, value) {
  try {
    if (value === null) storage?.removeItem(key);
    else storage?.setItem(key, JSON.stringify(value));
  } catch {
    // not kept
  }
}

// One window's sender of the captures of its boxes `wheres`. `capture(sent, {settled, retry})`
// sends `sent` once the promise `settled` has resolved (its record is then safe from the page's
// end) and answers a promise of true or false once the backend has it, or of null (or a
// rejection) when it failed; `retry` is true when it goes again after a failure here, which has
// been shown already. `settle` and the timers stand in for the page's in tests.
export function make_capture_sender({
  wheres,
  capture,
  settle = storage_settled,
  set_timeout = globalThis.setTimeout,
  clear_timeout = globalThis.clearTimeout,
  now = Date.now,
}) {
  const going = new Set(); // the ids sent from this page and not answered yet
  let turn = Promise.resolve(); // the records' settling, one after another in the order sent
  let timer = 0;
  let pause = RETRY_FIRST_MS;
  let count = 0;

  function go(sent, retry) {
    going.add(sent.id);
    const settled = (turn = turn.then(settle).catch(() => {}));
    let answer;
    try {
      answer = Promise.resolve(capture(sent, { settled, retry }));
    } catch (error) {
      answer = Promise.reject(error);
    }
    return answer
      .catch(() => null)
      .then((stored) => {
        going.delete(sent.id);
        if (stored === null || stored === undefined) {
          later();
          return null;
        }
        remove_pref(PREFIX + sent.id);
        pause = RETRY_FIRST_MS;
        return stored;
      });
  }

  function later() {
    if (timer) return;
    timer = set_timeout(() => {
      timer = 0;
      resend(true);
    }, pause);
    pause = Math.min(pause * 2, RETRY_MOST_MS);
  }

  // Sends again, each alone, the kept captures not on their way from this page.
  function resend(retry) {
    clear_timeout(timer);
    timer = 0;
    return Promise.all(
      kept_captures(wheres)
        .filter((sent) => !going.has(sent.id))
        .map((sent) => go(sent, retry)),
    );
  }

  return {
    // The kept captures that a page before this one left: as the page starts.
    resend_kept: () => resend(false),
    // The refused ones again at once (an Enter in an empty capture window).
    retry_now: () => resend(true),
    // Enter: `text` is kept and sent under a new id, after the refused ones still kept; answers
    // what `capture` answered.
    send(where, text, placement = null) {
      resend(true);
      count += 1;
      const sent = { id: new_id(), text, where, placement, at: now(), n: count, press: press_now() };
      keep(sent);
      return go(sent, false);
    },
  };
}
