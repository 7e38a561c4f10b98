// What the task editor shows, worked out from the `task` reply and the day.
import { add_days, age_label, date_label, day_label } from './dates.js';

export const editor_lists = ['inbox', 'next', 'waiting', 'someday', 'reminders'];

export function size_text(bytes) {
  if (bytes > 1048576) return `${(bytes / 1048576).toFixed(1)} MB`;
  return `${Math.max(1, Math.round(bytes / 1024))} KB`;
}

export const done_times_text = (n, open) => `Done ${n} time${n === 1 ? '' : 's'} ${open ? '▴' : '▾'}`;

// The footer's "Created ..." line; a creation date with no age (after today) shows the date alone.
export function created_text(created_at, now = new Date()) {
  const age = age_label(created_at, now);
  return `Created ${date_label(created_at)}${age ? ` (${age})` : ''}`;
}

export function history_lines(history, today) {
  return (history || []).slice(0, 8).map((entry) => {
    const when = entry.completed_at ? date_label(entry.completed_at) : '?';
    return entry.due ? `${when} (was due ${day_label(entry.due, today)})` : when;
  });
}

// The name a dropped or pasted file is sent under: pasted pictures come as "image.png".
export const send_name = (name) => (!name || name === 'image.png' ? 'picture.png' : name);

// The Today button hides when the task shows on Today by its dates without being put there.
export function today_button_shown(row, today) {
  if (row.my_day === today) return true;
  const dated_in = (!!row.due && row.due <= today) || (!!row.defer_until && row.defer_until <= today);
  return !dated_in;
}

export const is_tomorrow = (row, today) => row.defer_until === add_days(today, 1);

// Which of start date, reminder, repeat and urgent are set, in the quick bar's order.
export function set_extras(detail) {
  const row = detail.row;
  return {
    start: !!row.defer_until,
    reminder: !!detail.reminder_at,
    repeat: !!detail.recurrence,
    urgent: !!row.urgent,
  };
}

// The where-line's area: the area of the task's project when the sidebar lists it.
export function area_choice(row, side) {
  const project = (side?.projects || []).find((p) => p.id === row.project_id);
  if (project) return { value: project.area_id || '', project, disabled: false };
  return { value: row.area_id || '', project: null, disabled: !!row.project_id };
}

// The candidate parents of a task: the open tasks of each active project but this one.
export async function candidate_parents(view, side, task_id) {
  const map = new Map();
  for (const project of (side?.projects || []).filter((p) => p.status === 'active')) {
    const rows = await view({ kind: 'project', id: project.id });
    const open = rows.filter((r) => r.status === 'open' && r.id !== task_id);
    if (open.length > 0) map.set(project.id, open);
  }
  return map;
}

const ATTACHMENT_TYPES = {
  png: 'image/png',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  gif: 'image/gif',
  webp: 'image/webp',
  heic: 'image/heic',
  pdf: 'application/pdf',
  txt: 'text/plain',
  csv: 'text/plain',
  md: 'text/plain',
  html: 'text/html',
  htm: 'text/html',
};

// The media type the phone viewer shows a file as, by its extension.
export function attachment_type(name) {
  const dot = String(name).lastIndexOf('.');
  const ext =
    dot < 0
      ? ''
      : String(name)
          .slice(dot + 1)
          .toLowerCase();
  return ATTACHMENT_TYPES[ext] || 'application/octet-stream';
}

// The message of a failed phone paste, naming what the paste carried.
export const paste_failed_text = (types) =>
  `Nothing to paste reached Brindo (the paste carried: ${types.length > 0 ? types.join(', ') : 'nothing'}).`;
