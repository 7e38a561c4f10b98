// What a task row shows, worked out from its `TaskRow` and the day: its state classes, its
// chips and the grouping of a list. Pure, so that the list components only draw.
import { compare_text } from './collator.js';
import { day_label, reminder_label, split_reminder, time_label } from './dates.js';

export const list_names = {
  next: 'Next Actions',
  waiting: 'Waiting For',
  inbox: 'Inbox',
  someday: 'Someday/Maybe',
  reminders: 'Reminders',
};

// Takes part in its project's choice of next action, so Next/Later is offered for it.
export function later_eligible(row) {
  return row.status === 'open' && !!row.project_id && !row.due && (row.list === 'next' || row.list === 'inbox');
}

// The occurrence of a row that completing it means, as the backend checks it: the due day
// shown (a repeating task's due day moves on once that occurrence is completed).
export function seen_occurrence(row) {
  return { due: row.due ?? null };
}

export function row_state(row, today, ticking = false) {
  const open = row.status === 'open';
  const on_today = row.my_day === today;
  const dated_in = (!!row.due && row.due <= today) || (!!row.defer_until && row.defer_until <= today);
  return {
    open,
    on_today,
    done: !open || ticking,
    overdue: open && !!row.due && row.due < today,
    urgent_now: !!row.urgent && open && !!row.due && row.due <= today,
    sun: open && (on_today || !dated_in),
    later: later_eligible(row) && !row.up,
  };
}

export function repeat_short_text(rule) {
  const rest = String(rule).replace('every ', '');
  if (rest === 'week on mon, tue, wed, thu, fri') return 'weekdays';
  if (rest === 'week on sat, sun') return 'weekends';
  return rest;
}

export function reminder_chip_text(row, today, hide = {}) {
  const { day, time } = split_reminder(row.reminder_at);
  if (day === row.due || (hide.today && day === today)) return time_label(time);
  return reminder_label(row.reminder_at, today);
}

// The chips of a row's meta line, in order: {key, text, title, cls, later?, icon?}.
export function row_chips(row, today, hide = {}, has_later = false) {
  const state = row_state(row, today);
  const chips = [];
  const add = (key, text, extra = {}) => chips.push({ key, text, cls: 'chip', ...extra });
  if (row.list === 'waiting' && row.waiting_for) add('waiting', `waiting on ${row.waiting_for}`);
  if (later_eligible(row) && has_later && (state.later || hide.project)) {
    add('later', row.up ? 'Next' : 'Later', {
      cls: `chip up-chip${row.up ? ' on' : ''}`,
      button: true,
      title: row.up
        ? "A next action: shows in Next Actions. Click to put it Later; the project's next task comes up."
        : 'Later: waits in its project. Click to make it a next action.',
    });
  }
  if (row.project && !hide.project)
    add('project', row.project, {
      cls: 'chip project',
      icon: { kind: 'project', id: row.project_id, name: row.project },
    });
  if (row.area && !hide.area) add('area', row.area, { icon: { kind: 'area', id: row.area_id, name: row.area } });
  for (const name of row.contexts || []) {
    if (name !== hide.context) add(`ctx:${name}`, name, { cls: 'chip ctx', icon: { kind: 'context', name } });
  }
  if (row.due && !(hide.today && row.due === today)) {
    const mark = state.overdue ? ' overdue' : row.due === today ? ' due-today' : '';
    add('due', day_label(row.due, today), { cls: `chip date${mark}` });
  }
  if (row.defer_until && row.defer_until > today) add('starts', `starts ${day_label(row.defer_until, today)}`);
  if (state.open && !row.due && row.defer_until && row.defer_until <= today) {
    add('started', `🚀 started ${day_label(row.defer_until, today)}`, {
      cls: 'chip started',
      title: 'Its start date has come',
    });
  }
  if (row.reminder_at && state.open) {
    const past = split_reminder(row.reminder_at).day < today;
    add('reminder', `🔔 ${reminder_chip_text(row, today, hide)}`, {
      cls: `chip${past ? ' muted' : ''}`,
      title: `Reminder ${reminder_label(row.reminder_at, today)}`,
    });
  }
  if (row.repeats) add('repeat', `↻ ${repeat_short_text(row.repeats)}`, { title: row.repeats });
  if (row.steps_total > 0) add('steps', `${row.steps_done}/${row.steps_total} steps`);
  if (row.has_notes) add('notes', '📝', { title: 'Has notes' });
  if (row.completed_at && row.status === 'done')
    add('done', `done ${row.completed_at.slice(0, 10)}`, { cls: 'chip muted' });
  return chips;
}

const NO_AREA = 'No area';
const area_key = (row) => row.area || (row.project ? 'Projects' : NO_AREA);

// The open rows in groups [{title, rows}], keeping their order inside each group.
export function group_rows(rows, group_by) {
  if (!group_by) return rows.length ? [{ title: '', rows }] : [];
  const key = group_by === 'area' ? area_key : (row) => list_names[row.list] ?? row.list;
  const groups = new Map();
  for (const row of rows) {
    const k = key(row);
    if (!groups.has(k)) groups.set(k, []);
    groups.get(k).push(row);
  }
  const list = [...groups].map(([title, grouped]) => ({ title, rows: grouped }));
  if (group_by === 'area') {
    list.sort((a, b) => (a.title === NO_AREA) - (b.title === NO_AREA) || compare_text(a.title, b.title));
  }
  return list;
}

export function completed_toggle_text(shown, count) {
  return shown ? 'Hide completed' : `Show completed (${count >= 100 ? '100+' : count})`;
}

// A list as the items it draws, in order: each group's head (when it has a title) and rows,
// the "Completed" head and the finished rows when they show, the completed toggle when they
// do not, and the tip of a list that can be reordered. A row is {kind: "row", key, id, row,
// group (its section's title), ids (the ids of its section's rows)}, or "editor" for the row
// whose editor is open. No items when nothing is listed (the list shows its empty text).
export function list_items({
  rows,
  completed = [],
  group_by,
  done_mode,
  show_completed,
  editing = null,
  reorder = false,
}) {
  const open = rows.filter((row) => row.status === 'open');
  const finished = rows.filter((row) => row.status !== 'open').concat(completed);
  const show_finished = done_mode === 'always' || show_completed;
  const items = [];
  if (open.length === 0 && (!show_finished || finished.length === 0)) return { items, finished: finished.length };
  const keys = new Set();
  // A task listed twice (a finished row of the view that `completed` gives again) keeps a key
  // of its own for each place.
  const key_of = (id) => {
    let key = id;
    for (let n = 2; keys.has(key); n += 1) key = `${id}#${n}`;
    keys.add(key);
    return key;
  };
  const add = (row, group, section, ids) =>
    items.push(
      row.id === editing
        ? { kind: 'editor', key: key_of(`edit:${row.id}`), id: row.id, row, group, section, ids }
        : { kind: 'row', key: key_of(row.id), id: row.id, row, group, section, ids },
    );
  for (const group of group_rows(open, group_by)) {
    const section = `g:${group.title}`;
    const ids = group.rows.map((row) => row.id);
    if (group.title)
      items.push({ kind: 'head', key: `head:${group.title}`, title: group.title, count: group.rows.length, section });
    for (const row of group.rows) add(row, group.title, section, ids);
  }
  if (show_finished && finished.length > 0) {
    items.push({
      kind: 'head',
      key: 'head:completed',
      title: 'Completed',
      count: finished.length,
      done: true,
      section: 'done',
    });
    for (const row of finished) add(row, 'Completed', 'done', []);
  }
  if (!show_finished && done_mode === 'toggle' && finished.length > 0)
    items.push({ kind: 'toggle', key: 'toggle', section: 'end' });
  if (reorder) items.push({ kind: 'tip', key: 'tip', section: 'end' });
  return { items, finished: finished.length };
}
