// Dates as the page reads and shows them. Days are local "YYYY-MM-DD" texts, reminder times
// "YYYY-MM-DDTHH:MM" in local time; labels follow the web view's locale.

const DAY_MS = 86400000;

const pad2 = (n) => String(n).padStart(2, '0');

// Formatters are made once: making one per label costs more than the rest of a long list.
const formatters = new Map();
function format(date, options) {
  const key = JSON.stringify(options);
  let formatter = formatters.get(key);
  if (!formatter) {
    formatter = new Intl.DateTimeFormat(undefined, options);
    formatters.set(key, formatter);
  }
  return formatter.format(date);
}

const WEEKDAY = { weekday: 'short' };
const MONTH_DAY = { month: 'short', day: 'numeric' };
const MONTH_DAY_YEAR = { month: 'short', day: 'numeric', year: 'numeric' };
const TIME = { hour: 'numeric', minute: '2-digit' };

function day_text(date) {
  return `${date.getFullYear()}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

export function local_today() {
  return day_text(new Date());
}

// The local midnight of the day written in the first ten characters.
export function parse_day(text) {
  const [y, m, d] = String(text).slice(0, 10).split('-').map(Number);
  return new Date(y, m - 1, d);
}

// Counts calendar days, so a change of daylight saving time does not shift the result.
export function add_days(day, n) {
  const date = parse_day(day);
  date.setDate(date.getDate() + n);
  return day_text(date);
}

export function day_label(day, today) {
  const date = parse_day(day);
  const r = Math.round((date - parse_day(today)) / DAY_MS);
  if (r === 0) return 'Today';
  if (r === 1) return 'Tomorrow';
  if (r === -1) return 'Yesterday';
  if (r >= 2 && r <= 6) return format(date, WEEKDAY);
  return format(date, date.getFullYear() !== parse_day(today).getFullYear() ? MONTH_DAY_YEAR : MONTH_DAY);
}

const ZONED = /(Z|[+-]\d\d:\d\d)$/;

// A reminder time as its local day and time of day.
export function split_reminder(text) {
  const value = String(text);
  if (ZONED.test(value)) {
    const instant = new Date(value.replace(' ', 'T'));
    if (!Number.isNaN(instant.getTime())) {
      return { day: day_text(instant), time: `${pad2(instant.getHours())}:${pad2(instant.getMinutes())}` };
    }
  }
  return { day: value.slice(0, 10), time: value.slice(11, 16) };
}

export function reminder_label(text, today) {
  const { day, time } = split_reminder(text);
  return `${day_label(day, today)} ${time_label(time)}`;
}

export function time_label(text) {
  const [h, m] = String(text).split(':');
  const hour = Number(h);
  if (h === undefined || h.trim() === '' || !Number.isInteger(hour)) return text;
  const minute = Number(m) || 0;
  return format(new Date(2000, 0, 1, hour, minute), TIME);
}

// A date or date-time text, read as local when it carries no zone.
function read_date(text) {
  if (typeof text !== 'string' || text.trim() === '') return null;
  const value = /^\d{4}-\d\d-\d\d$/.test(text) ? parse_day(text) : new Date(text.replace(' ', 'T'));
  return Number.isNaN(value.getTime()) ? null : value;
}

export function date_label(text) {
  const date = read_date(text);
  if (!date) return text;
  return format(date, MONTH_DAY_YEAR);
}

// How long ago the date-time was, in calendar days of local time, so that it agrees with the
// date printed beside it: last night at 22:00 is "yesterday" this morning. A date after today
// (a device whose clock was ahead) has no age: "".
export function age_label(text, now = new Date()) {
  const date = read_date(text);
  if (!date) return '';
  const d = Math.round((parse_day(day_text(now)) - parse_day(day_text(date))) / DAY_MS);
  if (d < 0) return '';
  if (d < 1) return 'today';
  if (d < 2) return 'yesterday';
  if (d < 60) return `${d} days ago`;
  if (d < 730) return `${Math.round(d / 30.4)} months ago`;
  return `${Math.floor(d / 365.25)} years ago`;
}

// When something happened, shortly: its time of day when it was today, else its month and day.
export function stamp_label(text, now = new Date()) {
  const date = read_date(text);
  if (!date) return '';
  return format(date, day_text(date) === day_text(now) ? TIME : MONTH_DAY);
}
