// Where the user was in the main window: when its page is loaded again after it ended without
// ending as pages do (its web process died and the window reloaded it, or the program itself
// crashed and its restarter started it again), it comes back to the same view, scroll and open
// editor, with the text typed into an editor field and not yet saved shown there again.
//
// Each record is kept twice: in the web view's session storage, which lives as long as the
// window (a new window starts without it) and so brings the page back however long it sat
// still, and in its local storage, which outlives the program, stamped with the time of the
// write and read back only within MAX_AGE_MS of it, so that a start long after a crash opens as
// any start does. The keys are the main window's own (the capture window keeps its draft apart).
// Each write carries the number of the latest key press the page had (kept_presses.js); a
// record the page no longer keeps stays as that number alone.
import { highest_press, keep_later, press_now } from './kept_presses.js';

const KEY = 'brindo.resume';
const DRAFT_KEY = 'brindo.draft';
const BOX_KEY = 'brindo.captureBox';
const LASTING_KEYS = [KEY, DRAFT_KEY, BOX_KEY];
export const MAX_AGE_MS = 10 * 60 * 1000;

const session_storage = () => globalThis.sessionStorage;
const local_storage = () => globalThis.localStorage;

function read_record(key, storage) {
  try {
    const record = JSON.parse(storage.getItem(key));
    if (record && typeof record === 'object') return record;
  } catch {
    // nothing to come back to
  }
  return null;
}

function write_record(key, record, storage) {
  try {
    if (record === null) storage.removeItem(key);
    else storage.setItem(key, JSON.stringify(record));
  } catch {
    // not kept
  }
}

// The time a lasting record was written, when it is a number.
const stamp = (record) => (typeof record?.at === 'number' ? record.at : null);

// Reads `key` as the window kept it: from its session storage, or from the lasting storage when
// the newest of the lasting records was written within MAX_AGE_MS of `now` (the user was at work
// then). Each write goes to both with the number of the latest press; where they differ (a
// write one of them did not have when the page died), the one with the later press is the
// newer and is taken.
function read_kept(key, { session = session_storage(), lasting = local_storage(), now = Date.now() } = {}) {
  const own = session ? read_record(key, session) : null;
  const other = lasting ? read_lasting(key, lasting, now) : null;
  if (other && highest_press([other]) > highest_press([own])) return other;
  return own ?? other;
}

function read_lasting(key, lasting, now) {
  const record = read_record(key, lasting);
  const stamps = LASTING_KEYS.map((k) => stamp(read_record(k, lasting))).filter((t) => t !== null);
  if (!record || stamps.length === 0) return null;
  const age = now - Math.max(...stamps);
  if (age > MAX_AGE_MS || age < -MAX_AGE_MS) return null;
  const kept = { ...record };
  delete kept.at;
  return kept;
}

// Written once the keys the shell is giving have come (kept_presses.js), with the latest press
// as it is now: the text written is the one this press made.
function write_kept(key, record, { session = session_storage(), lasting = local_storage(), now = Date.now() } = {}) {
  const press = press_now();
  const stamped = press ? { ...record, press } : record;
  keep_later(key, () => {
    if (session) write_record(key, stamped, session);
    if (lasting) write_record(key, record === null ? stamped : { ...stamped, at: now }, lasting);
  });
}

// The number of the latest key press the window's kept records hold (0: none), as a page loaded
// again finds them: the latest in either storage, whatever its age (a press of an earlier run
// of the program has a lower number than any of this one's). `more`: presses kept elsewhere
// (the thoughts sent and not answered yet).
export function kept_press({ session = session_storage(), lasting = local_storage(), more = [] } = {}) {
  const records = LASTING_KEYS.flatMap((key) =>
    [session, lasting].map((storage) => storage && read_record(key, storage)),
  );
  return Math.max(highest_press(records), ...more);
}

// {nav, home, selected, search, scroll (pixels), top: {id, offset} (the list item at the top of
// the main area, by its task id, and how far its top stands below the area's)}, or none.
// `stores` ({session, lasting, now}) stands in for the web view's storages and clock in tests.
export function read_resume(stores) {
  const record = read_kept(KEY, stores);
  return record?.nav && typeof record.nav.kind === 'string' ? record : null;
}

export function write_resume(record, stores) {
  write_kept(KEY, record, stores);
}

// The editor field being typed in: {task, field ("title", "notes" or "waiting"), text}, or
// none once it has been left (saved or not).
export function read_draft(stores) {
  const draft = read_kept(DRAFT_KEY, stores);
  return typeof draft?.task === 'string' && typeof draft.field === 'string' && typeof draft.text === 'string'
    ? draft
    : null;
}

export function write_draft(draft, stores) {
  write_kept(DRAFT_KEY, draft, stores);
}

// Forgets the editor field's text once what was typed is stored: only while the kept draft is
// still that one (the person may have typed on, there or in another field, meanwhile).
export function forget_draft(draft, stores) {
  const kept = read_draft(stores);
  if (kept && kept.task === draft.task && kept.field === draft.field && kept.text === draft.text) {
    write_draft(null, stores);
  }
}

// The text typed into a capture box and not sent yet: {where ("home" or "list"), text, press
// (the latest press the record was written with, 0: none)}, or none when the field is empty,
// but for a box that has the keys since its Enter (`held`: it comes back empty). (A thought
// sent from it is kept apart until it is stored, sent_captures.js.)
export function read_box_draft(stores) {
  const box = read_kept(BOX_KEY, stores);
  if (!box || typeof box.where !== 'string' || typeof box.text !== 'string') return null;
  return { where: box.where, text: box.text, press: highest_press([box]) };
}

export function write_box_draft(box, stores) {
  write_kept(BOX_KEY, box?.text || box?.held ? { where: box.where, text: box.text } : null, stores);
}

// A page that ends as pages do (a reload asked for, a page closed, the desktop program asked
// to quit) forgets all of it.
export function forget_resume(stores) {
  for (const key of LASTING_KEYS) write_kept(key, null, stores);
}
