// The Scheduled view's month calendar: the grid of a month, where a task sits, and which
// tasks are late or started. Months are "YYYY-MM", days "YYYY-MM-DD", all local.
import { parse_day } from './dates.js';
import { read_pref, write_pref } from './prefs.js';

export const MONTH_NAMES = [
  'January',
  'February',
  'March',
  'April',
  'May',
  'June',
  'July',
  'August',
  'September',
  'October',
  'November',
  'December',
];
export const WEEKDAY_NAMES = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];

// Tasks drawn in a day cell; the rest are counted.
export const CELL_TASKS = 3;

const pad2 = (n) => String(n).padStart(2, '0');
const month_text = (date) => `${date.getFullYear()}-${pad2(date.getMonth() + 1)}`;

export const month_of = (day) => String(day).slice(0, 7);

// The cells of a month, weeks from Sunday: null for a blank before the 1st or after the last
// day, else the day text; always whole weeks.
export function month_cells(month) {
  const [y, m] = month.split('-').map(Number);
  const lead = new Date(y, m - 1, 1).getDay();
  const days = new Date(y, m, 0).getDate();
  const cells = Array(lead).fill(null);
  for (let d = 1; d <= days; d += 1) cells.push(`${y}-${pad2(m)}-${pad2(d)}`);
  while (cells.length % 7 !== 0) cells.push(null);
  return cells;
}

// The 1st of the month `step` months from `month`.
export function shift_month(month, step) {
  const [y, m] = month.split('-').map(Number);
  return month_text(new Date(y, m - 1 + step, 1));
}

export function month_title(month) {
  const [y, m] = month.split('-').map(Number);
  return { name: MONTH_NAMES[m - 1], year: String(y) };
}

// The day a task sits on: its due date, else its start date; none without either.
export function date_key(row) {
  const text = row.due || row.defer_until;
  return text ? String(text).slice(0, 10) : null;
}

export const is_late = (row, today) => !!row.due && String(row.due).slice(0, 10) < today;
export const is_started = (row, today) => !row.due && !!row.defer_until && row.defer_until <= today;

// The rows by day, each day keeping the rows' given order.
export function rows_by_day(rows) {
  const days = new Map();
  for (const row of rows) {
    const key = date_key(row);
    if (!key) continue;
    if (!days.has(key)) days.set(key, []);
    days.get(key).push(row);
  }
  return days;
}

// What a task button in a cell shows.
export function cal_task(row, today) {
  const started = is_started(row, today);
  const late = is_late(row, today);
  const classes = ['sched-cal-task'];
  if (row.status !== 'open') classes.push('done');
  if (late) classes.push('late');
  else if (started) classes.push('started');
  const mark = started ? '🚀 ' : row.important ? '★ ' : '';
  return { cls: classes.join(' '), title: started ? `${row.title} (started)` : row.title, text: mark + row.title };
}

// The heading of the chosen day, the day taken at noon so no clock change moves it.
export function day_heading(day) {
  const date = parse_day(day);
  date.setHours(12);
  return date.toLocaleDateString(undefined, { weekday: 'long', month: 'long', day: 'numeric' });
}

export const SCHED_VIEW_KEY = 'brindo.schedView';
export const read_sched_calendar = () => read_pref(SCHED_VIEW_KEY) === 'calendar';
export const write_sched_view = (calendar) => write_pref(SCHED_VIEW_KEY, calendar ? 'calendar' : 'list');
