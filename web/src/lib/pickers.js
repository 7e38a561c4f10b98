// The arithmetic of the date, time and repeat pickers: typed times, the shortcut days and
// times, the "before due" target, the month grid and the repeat rule the editor sends. Days
// are local "YYYY-MM-DD", reminder times "YYYY-MM-DDTHH:MM", times of day "HH:MM".
import { MONTH_NAMES } from './calendar.js';
import { add_days, day_label, parse_day, time_label } from './dates.js';

const pad2 = (n) => String(n).padStart(2, '0');

export const weekday_names = ['sunday', 'monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday'];
export const month_names = MONTH_NAMES;

// The two-digit hour is tried before the one-digit one, so "930" is 9:30 and "1230" 12:30.
const TYPED_TIME = /^(\d\d|\d)(?::?(\d\d))?(a|am|p|pm)?$/;

// "HH:MM" from typed text such as "9", "930", "7pm" or "7.30 p.m.", or null.
export function parse_time(text) {
  const s = String(text ?? '')
    .trim()
    .toLowerCase()
    .replace(/\s+/g, '')
    .replace(/\./g, '');
  const m = TYPED_TIME.exec(s);
  if (!m) return null;
  let hour = Number(m[1]);
  const minute = m[2] === undefined ? 0 : Number(m[2]);
  if (minute > 59) return null;
  if (m[3]) {
    if (hour < 1 || hour > 12) return null;
    hour = (hour % 12) + (m[3].startsWith('p') ? 12 : 0);
  } else if (hour > 23) {
    return null;
  }
  return `${pad2(hour)}:${pad2(minute)}`;
}

// The first Monday after `day` (a Monday gives the next week's).
export function next_monday(day) {
  const w = parse_day(day).getDay();
  return add_days(day, (8 - w) % 7 || 7);
}

export const day_of = (date) => `${date.getFullYear()}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;

// The local moment of a reminder time written "YYYY-MM-DDTHH:MM".
export function moment_of(value) {
  const [day, time = '00:00'] = String(value).split('T');
  const date = parse_day(day);
  const [h, m] = time.split(':').map(Number);
  date.setHours(h || 0, m || 0, 0, 0);
  return date;
}

export const is_past = (value, now) => moment_of(value) < now;

// "Later today": three hours on, on the hour, while that is still today.
export function later_today(now) {
  const then = new Date(now.getTime() + 3 * 3600000);
  then.setMinutes(0, 0, 0);
  if (then.getDate() !== now.getDate()) return null;
  const time = `${pad2(then.getHours())}:00`;
  return { label: 'Later today', value: `${day_of(now)}T${time}`, hint: time_label(time) };
}

// The shortcuts of a picker: {label, value, hint?} in the order they are offered.
export function date_shortcuts(today) {
  return [
    { label: 'Today', value: today },
    { label: 'Tomorrow', value: add_days(today, 1) },
    { label: 'Next week', value: next_monday(today), hint: 'Mon' },
  ];
}

export function reminder_shortcuts({ today, now, due, repeats }) {
  const nine = time_label('09:00');
  const out = [];
  if (due) {
    for (const [label, days] of [
      ['Day before due', 1],
      ['Week before due', 7],
    ]) {
      const day = add_days(String(due).slice(0, 10), -days);
      const value = `${day}T09:00`;
      const future = !is_past(value, now);
      if (future || repeats) {
        out.push({ label, value, hint: future ? `${day_label(day, today)} ${nine}` : `next time, ${nine}` });
      }
    }
  }
  const later = later_today(now);
  if (later) out.push(later);
  out.push({ label: 'Tomorrow', value: `${add_days(today, 1)}T09:00`, hint: nine });
  out.push({ label: 'Next week', value: `${next_monday(today)}T09:00`, hint: `Mon ${nine}` });
  return out;
}

// The "Before due..." count as typed: 1 to 99, anything unreadable or 0 reading as 1.
export function before_count(text) {
  const n = Math.trunc(Number(text));
  if (!n) return 1;
  return Math.min(99, Math.max(1, n));
}

export const before_unit_label = (unit, count) => (unit === 'weeks' ? 'week' : 'day') + (count === 1 ? '' : 's');

export function before_due_target(due, count, unit, time) {
  return `${add_days(String(due).slice(0, 10), -(unit === 'weeks' ? count * 7 : count))}T${time}`;
}

// The times of the list: every `step` minutes through the day.
export function time_choices(step) {
  const out = [];
  for (let m = 0; m < 24 * 60; m += step) out.push(`${pad2(Math.floor(m / 60))}:${pad2(m % 60)}`);
  return out;
}

// The choice nearest below `value` at its own hour, marked when no choice equals it.
export function near_choice(value, step) {
  const [h, m] = String(value).split(':').map(Number);
  if (!Number.isInteger(h) || !Number.isInteger(m)) return null;
  return `${pad2(h)}:${pad2(Math.floor(m / step) * step)}`;
}

// The month grid: the month's first day's weekday (Sunday 0) and its number of days.
export function month_cells(month) {
  const [y, m] = month.split('-').map(Number);
  return { lead: new Date(y, m - 1, 1).getDay(), days: new Date(y, m, 0).getDate() };
}

export function shift_month(month, n) {
  const [y, m] = month.split('-').map(Number);
  const first = new Date(y, m - 1 + n, 1);
  return `${first.getFullYear()}-${pad2(first.getMonth() + 1)}`;
}

export function month_title(month) {
  const [y, m] = month.split('-').map(Number);
  return `${month_names[m - 1]} ${y}`;
}

// The kind the repeat editor shows for a rule.
export function shown_kind(rec) {
  if (!rec) return 'none';
  if (rec.kind === 'absoluteMonthly' || rec.kind === 'relativeMonthly') return 'monthly';
  if (rec.kind === 'absoluteYearly' || rec.kind === 'relativeYearly') return 'yearly';
  return rec.kind;
}

export const repeat_units = { daily: 'days', weekly: 'weeks', monthly: 'months', yearly: 'years' };

// A typed interval: at least 1, anything unreadable or 0 reading as 1.
export function read_interval(text) {
  const n = Math.trunc(Number(text));
  return n >= 1 ? n : 1;
}

// The rule for a shown kind, an interval and (weekly) the chosen days, given the current rule
// and the due day (today when the task has none). Key order is the order the backend stores.
export function build_rule(kind, interval, days, rec, due) {
  const date = parse_day(due);
  const weekday = weekday_names[date.getDay()];
  switch (kind) {
    case 'daily':
      return { kind: 'daily', interval };
    case 'weekly':
      return { kind: 'weekly', interval, daysOfWeek: days && days.length > 0 ? days : [weekday] };
    case 'monthly':
      if (rec?.kind === 'relativeMonthly') return { ...rec, interval };
      return { kind: 'absoluteMonthly', interval, dayOfMonth: date.getDate() };
    case 'yearly':
      if (rec?.kind === 'relativeYearly') return { ...rec, interval };
      return { kind: 'absoluteYearly', interval, month: date.getMonth() + 1, dayOfMonth: date.getDate() };
    default:
      return null;
  }
}

// The weekly days after a click on `day`, Sunday first; null when the last day would go.
export function toggle_weekday(days, day) {
  const set = new Set(days || []);
  if (set.has(day)) set.delete(day);
  else set.add(day);
  const out = weekday_names.filter((d) => set.has(d));
  return out.length > 0 ? out : null;
}

// The repeat button's text: the rule's words with a capital, "Repeats" without words.
export function repeat_text(rec, label) {
  if (!rec) return 'Repeat';
  if (!label) return 'Repeats';
  return label.charAt(0).toUpperCase() + label.slice(1);
}
