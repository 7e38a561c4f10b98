// The ticks of the main window not stored yet (waiting out their short wait, or sent and not
// answered), kept in local storage from the click until their reply, so that a page that ends
// before it could send one (a reload, a web process that died, a program that crashed) sends
// it at its next start. Each names the occurrence the person saw, so a tick that did reach the
// backend completes nothing more when it is sent again. Ticks older than 10 minutes are let go.

import { read_pref, remove_pref, write_pref } from './prefs.js';

const KEY = 'brindo.pendingTicks';
export const PENDING_TICK_MAX_AGE_MS = 10 * 60 * 1000;

function read_all() {
  try {
    const list = JSON.parse(read_pref(KEY, '[]'));
    return Array.isArray(list) ? list.filter((t) => t && typeof t.id === 'string' && typeof t.at === 'number') : [];
  } catch {
    return [];
  }
}

function write_all(list) {
  if (list.length === 0) remove_pref(KEY);
  else write_pref(KEY, JSON.stringify(list));
}

// A tick clicked: {id, occurrence, title}, kept with the time of the click.
export function keep_pending_tick(tick, now = Date.now()) {
  write_all([...read_all().filter((t) => t.id !== tick.id), { ...tick, at: now }]);
}

// A tick stored, or taken back.
export function drop_pending_tick(id) {
  write_all(read_all().filter((t) => t.id !== id));
}

// The ticks a page that ended left unsent, younger than the age limit, in click order. They stay
// kept, each until its own reply (`drop_pending_tick`): a page that ends again while it sends
// them leaves them to the next one. Older ones are let go here.
export function pending_ticks(now = Date.now()) {
  const young = read_all()
    .filter((t) => now - t.at >= 0 && now - t.at < PENDING_TICK_MAX_AGE_MS)
    .sort((a, b) => a.at - b.at);
  write_all(young);
  return young;
}
