// What the page says about sync and updates, from the backend's answers: the status line of the
// Settings menu's Sync row, whether sync has a problem or is only offline, and update notes.

const OFFLINE = 'Cannot reach the sync server';

export function is_sync_offline(info) {
  return !!info && !!info.enabled && typeof info.error === 'string' && info.error.includes(OFFLINE);
}

export function has_sync_problem(info) {
  return !!info && !!info.enabled && !!info.error && !is_sync_offline(info);
}

const same_day = (a, b) =>
  a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();

// The time of day when `last` fell today, else the short month and day; "" when unreadable.
export function format_sync_time(last, now = new Date()) {
  const at = new Date(last ?? '');
  if (Number.isNaN(at.getTime())) return '';
  if (same_day(at, now)) return at.toLocaleTimeString([], { hour: 'numeric', minute: '2-digit' });
  return at.toLocaleDateString([], { month: 'short', day: 'numeric' });
}

export function sync_status_text(info, now = new Date()) {
  if (!info) return '';
  if (!info.enabled) return 'off';
  if (info.running) return 'syncing...';
  if (is_sync_offline(info)) return info.last ? `offline, last ${format_sync_time(info.last, now)}` : 'offline';
  if (info.error) return 'problem';
  if (info.last) return `on, ${format_sync_time(info.last, now)}`;
  return 'on';
}

// Indented continuation lines join the line before them with one space; other breaks stay.
export function join_note_lines(notes) {
  return String(notes ?? '').replace(/\r?\n[ \t]+(?=\S)/g, ' ');
}

// The QR drawing as an image source: the SVG text goes into a data URL, never into the page.
export function qr_image_source(svg) {
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
}
