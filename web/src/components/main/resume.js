// Where the user was, kept in the web view's session storage while the window lives: when the
// page is loaded again in the same window (its web process died and the window reloaded it),
// it comes back to the same view, scroll and open editor. A new window starts without it.
const KEY = 'brindo.resume';

export function read_resume(storage = globalThis.sessionStorage) {
  try {
    const record = JSON.parse(storage.getItem(KEY));
    if (record && typeof record === 'object' && record.nav && typeof record.nav.kind === 'string') return record;
  } catch {
    // nothing to come back to
  }
  return null;
}

export function write_resume(record, storage = globalThis.sessionStorage) {
  try {
    storage.setItem(KEY, JSON.stringify(record));
  } catch {
    // not kept
  }
}
