// Where the user was, kept in the web view's session storage while the window lives: when the
// page is loaded again in the same window (its web process died and the window reloaded it),
// it comes back to the same view, scroll and open editor, with the text typed into an editor
// field and not yet saved shown there again. A new window starts without it.
const KEY = 'brindo.resume';
const DRAFT_KEY = 'brindo.draft';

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

// {nav, home, selected, search, scroll (pixels), top: {id, offset} (the list item at the top of
// the main area, by its task id, and how far its top stands below the area's)}, or none.
export function read_resume(storage = globalThis.sessionStorage) {
  const record = read_record(KEY, storage);
  return record?.nav && typeof record.nav.kind === 'string' ? record : null;
}

export function write_resume(record, storage = globalThis.sessionStorage) {
  write_record(KEY, record, storage);
}

// The editor field being typed in: {task, field ("title", "notes" or "waiting"), text}, or
// none once it has been left (saved or not).
export function read_draft(storage = globalThis.sessionStorage) {
  const draft = read_record(DRAFT_KEY, storage);
  return typeof draft?.task === 'string' && typeof draft.field === 'string' && typeof draft.text === 'string'
    ? draft
    : null;
}

export function write_draft(draft, storage = globalThis.sessionStorage) {
  write_record(DRAFT_KEY, draft, storage);
}

// A page that ends as pages do (a reload asked for, a window closed) forgets all of it.
export function forget_resume(storage = globalThis.sessionStorage) {
  write_record(KEY, null, storage);
  write_record(DRAFT_KEY, null, storage);
}
