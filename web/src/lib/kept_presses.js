// The shell numbers the key presses it gives the page and keeps each press until the page says
// its kept text holds what the press did. It gives what it holds in one go, straight behind the
// keys still on their way: a script first names the presses to come, in order
// (`window.__brindoGiving(presses, events)`; it can come before keys given earlier have), each
// becoming the page's latest as its keydown arrives; the records the page keeps meanwhile are
// written once, when the last of the key events given has come, and the shell is told once the
// page has had those named before it asks (`window.__brindoKeysHad()`). Every record the page keeps for a reload
// (resume.js, the capture window's draft) carries the number of the latest press the page had when it was written, in the same write: a page
// loaded again after its web process died tells the shell the highest number its kept records
// carry (`__brindoPressesKept()`), and the shell gives it again only the presses after that.
// So a key the dead page had and kept comes back with its text, and one it had not kept yet
// (its storage had not had the write) is given again: once, either way.

let latest = 0; // the latest press the page has had, or the one its kept records held at start
let kept_at_start = 0;
let coming = []; // the numbers of the presses being given, in order
let key_events = 0; // key events (downs and ups) had since the page started
let given_end = 0; // the count at which the key events given so far have all come
const later = new Map(); // kept records written once the key events being given have come
const QUIET_MS = 2000; // ...or once none has come for this long (one of them never came)
let quiet = 0;

export const press_now = () => latest;

// The page is about to have the press numbered `press`.
export function pressing(press) {
  latest = press;
}

// The shell is about to give `events` key events, among them the presses numbered `presses`,
// behind those it gave before that have not come yet.
export function giving(presses, events) {
  if (key_events >= given_end) coming = [];
  coming.push(...(Array.isArray(presses) ? presses.filter(Number.isFinite) : []));
  given_end = Math.max(given_end, key_events) + (Number.isFinite(events) ? events : 0);
}

// Writes `write()` now, or, while key events the shell is giving are still to come, once they
// have come (the last call for each `key` wins): a burst of keys writes the kept text once. A
// write made now drops one still waiting for the same key, which it supersedes.
export function keep_later(key, write) {
  if (key_events < given_end) return later.set(key, write);
  later.delete(key);
  write();
}

function write_later() {
  clearTimeout(quiet);
  const writes = [...later.values()];
  later.clear();
  for (const write of writes) write();
}

// Counts the key events had; each keydown's press becomes the latest. The kept records are
// written, and the count moved on, once the event's own work is done (its input event, the
// page's handlers): the shell, told the page had them, then asks after what it kept.
export function key_event(event) {
  if (!event.isTrusted) return;
  if (event.type === 'keydown' && coming.length > 0) latest = coming.shift();
  key_events += 1;
  const last = key_events >= given_end;
  clearTimeout(quiet);
  if (!last) quiet = setTimeout(write_later, QUIET_MS);
  setTimeout(() => {
    if (last) write_later();
    had += 1;
    answer_had();
  }, 0);
}

// The shell's questions whether the page has had so many key events: each answered once they
// have come, or once none has come for HAD_QUIET_MS (one WebKit never handed over must not hold
// the line for good). Not a bound from the question: on a busy machine a batch
// has taken the page 13 s, its keys coming one by one; a click given after an early answer
// would overtake the rest.
const HAD_QUIET_MS = 10000;
let had = 0; // key events whose work is done
const asking = new Set(); // {end, resolve}
let had_quiet = 0;

function answer_had(quiet_past = false) {
  for (const question of [...asking]) {
    if (!quiet_past && had < question.end) continue;
    asking.delete(question);
    question.resolve(true);
  }
  clearTimeout(had_quiet);
  if (asking.size > 0) had_quiet = setTimeout(() => answer_had(true), HAD_QUIET_MS);
}

// Asked after all the key events named so far: the question comes behind the scripts naming
// them, and may come before the scripts naming the keys given after it.
export function keys_had() {
  return new Promise((resolve) => {
    asking.add({ end: given_end, resolve });
    answer_had();
  });
}

// `press`: the number the page's kept records held as it started (0: none), read before the
// page writes any of them.
export function presses_kept(press) {
  if (!Number.isFinite(press)) return;
  kept_at_start = Math.max(kept_at_start, press);
  latest = Math.max(latest, press);
}

// The highest press number among `records` (objects or none).
export const highest_press = (records) =>
  Math.max(0, ...records.map((record) => (Number.isFinite(record?.press) ? record.press : 0)));

// Resolves once what the page wrote to its storage so far has left the page's process: a web
// view keeps storage in a process of its own, and the page's writes reach it in the background,
// so a page killed just after a write can lose it while a message it sent later to the program
// (a capture) arrives. A round trip to the storage follows the earlier writes.
export async function storage_settled() {
  try {
    await globalThis.navigator?.storage?.persisted?.();
  } catch {
    // no storage to wait for
  }
}

// The capture window's draft as stored: its text with the latest press, or the text alone as
// an earlier build kept it. `typed_record` gives what to store (null: nothing to keep).
export function typed_record(text) {
  if (!text && !latest) return null;
  return JSON.stringify({ text, press: latest });
}

export function read_typed(stored) {
  if (typeof stored !== 'string') return { text: '', press: 0 };
  try {
    const record = JSON.parse(stored);
    if (record && typeof record === 'object' && typeof record.text === 'string') {
      return { text: record.text, press: highest_press([record]) };
    }
  } catch {
    // the text alone
  }
  return { text: stored, press: 0 };
}

// Resolves to `press` once the page's storage has had what the page wrote so far. The shell
// forgets the presses up to `press` once answered, so the records still waiting for the rest of
// their batch (keys named after them still coming) are written first.
export async function press_kept(press) {
  write_later();
  await storage_settled();
  return press;
}

export const presses_kept_at_start = () => kept_at_start;

if (globalThis.window?.addEventListener) {
  for (const type of ['keydown', 'keyup']) window.addEventListener(type, key_event, true);
  window.__brindoGiving = giving;
  window.__brindoKeysHad = keys_had;
  window.__brindoPressKept = press_kept;
  window.__brindoPressesKept = presses_kept_at_start;
}
