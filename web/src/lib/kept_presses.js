// The shell numbers the key presses it gives the page (`window.__brindoPressing(n)` runs just
// before each) and keeps each press until the page says its kept text holds what the press
// did. Every record the page keeps for a reload (resume.js, the capture window's draft) carries
// the number of the latest press the page had when it was written, in the same write: a page
// loaded again after its web process died tells the shell the highest number its kept records
// carry (`__brindoPressesKept()`), and the shell gives it again only the presses after that.
// So a key the dead page had and kept comes back with its text, and one it had not kept yet
// (its storage had not had the write) is given again: once, either way.

let latest = 0; // the latest press the page has had, or the one its kept records held at start
let kept_at_start = 0;

export const press_now = () => latest;

// The page is about to have the press numbered `press`.
export function pressing(press) {
  latest = press;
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

// Resolves to `press` once the page's storage has had what the page wrote so far.
export async function press_kept(press) {
  await storage_settled();
  return press;
}

export const presses_kept_at_start = () => kept_at_start;

if (globalThis.window) {
  window.__brindoPressing = pressing;
  window.__brindoPressKept = press_kept;
  window.__brindoPressesKept = presses_kept_at_start;
}
