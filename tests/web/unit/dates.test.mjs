// The page's date helpers, in the local time zone the test runs in (set to one with daylight
// saving time by the test registration).
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  add_days, age_label, day_label, local_today, parse_day, split_reminder, stamp_label, time_label,
} from '../../../web/src/lib/dates.js';

test('local_today and parse_day agree on the local calendar day', () => {
  const today = local_today();
  assert.match(today, /^\d{4}-\d\d-\d\d$/);
  const midnight = parse_day(`${today}T13:45`);
  assert.equal(midnight.getHours(), 0);
  assert.equal(midnight.toDateString(), new Date().toDateString());
});

test('add_days counts calendar days, also across a change of daylight saving time', () => {
  for (const [day, n, want] of [
    ['2026-03-28', 1, '2026-03-29'],
    ['2026-03-28', 2, '2026-03-30'],
    ['2026-10-24', 2, '2026-10-26'],
    ['2026-01-01', -1, '2025-12-31'],
    ['2024-02-28', 1, '2024-02-29'],
  ]) {
    assert.equal(add_days(day, n), want, `${day} + ${n}`);
  }
});

test('day_label names near days and writes the others as month and day', () => {
  const today = '2026-03-27';
  assert.equal(day_label('2026-03-27', today), 'Today');
  assert.equal(day_label('2026-03-28', today), 'Tomorrow');
  assert.equal(day_label('2026-03-26', today), 'Yesterday');
  // Across the change to summer time the difference is rounded, not cut.
  assert.equal(day_label('2026-03-30', '2026-03-29'), 'Tomorrow');
  const six = day_label('2026-04-02', today);
  assert.equal(six, parse_day('2026-04-02').toLocaleDateString(undefined, { weekday: 'short' }));
  const seven = day_label('2026-04-03', today);
  assert.equal(seven, parse_day('2026-04-03').toLocaleDateString(undefined, { month: 'short', day: 'numeric' }));
  const next_year = day_label('2027-01-05', today);
  assert.match(next_year, /2027/);
});

test('split_reminder keeps a time without zone and converts one with a zone to local time', () => {
  assert.deepEqual(split_reminder('2026-05-01T09:30'), { day: '2026-05-01', time: '09:30' });
  assert.deepEqual(split_reminder('2026-05-01 09:30'), { day: '2026-05-01', time: '09:30' });
  const instant = new Date('2026-05-01T22:15:00Z');
  const pad = (n) => String(n).padStart(2, '0');
  const want = {
    day: `${instant.getFullYear()}-${pad(instant.getMonth() + 1)}-${pad(instant.getDate())}`,
    time: `${pad(instant.getHours())}:${pad(instant.getMinutes())}`,
  };
  assert.deepEqual(split_reminder('2026-05-01T22:15:00Z'), want);
  assert.deepEqual(split_reminder('2026-05-01T22:15:00+00:00'), want);
});

test('time_label writes the locale time and leaves texts without an hour alone', () => {
  const want = new Date(2000, 0, 1, 9, 5).toLocaleTimeString(undefined, { hour: 'numeric', minute: '2-digit' });
  assert.equal(time_label('09:05'), want);
  assert.equal(time_label('9'), new Date(2000, 0, 1, 9, 0).toLocaleTimeString(undefined, { hour: 'numeric', minute: '2-digit' }));
  assert.equal(time_label('soon'), 'soon');
});

test('age_label counts calendar days of local time back, and gives a future date no age', () => {
  const now = new Date(2026, 11, 15, 9, 0);
  const at = (...parts) => new Date(...parts).toISOString();
  for (const [text, want] of [
    [at(2026, 11, 14, 22, 0), 'yesterday'], // eleven hours back, but the day before
    [at(2026, 11, 15, 0, 5), 'today'],
    [at(2026, 11, 8, 9, 30), '7 days ago'], // a week back, less than seven whole 24-hour periods
    [at(2026, 11, 16, 8, 0), ''], // tomorrow: a clock that was ahead
    [at(2026, 11, 15, 23, 0), 'today'], // later today is still today
    ['2026-12-13', '2 days ago'],
    [at(2026, 2, 28, 12, 0), '9 months ago'], // across the change to summer time and back
  ]) {
    assert.equal(age_label(text, now), want, text);
  }
  const noon = new Date(2026, 5, 15, 12, 0);
  const back = (days) => new Date(noon.getTime() - days * 86400000).toISOString();
  for (const [days, want] of [[45, '45 days ago'], [400, '13 months ago'], [800, '2 years ago']]) {
    assert.equal(age_label(back(days), noon), want, `${days} days`);
  }
  assert.equal(age_label('not a date', now), '');
});


test('stamp_label shows the time on the same day, the month and day on another, and nothing for no date', () => {
  const now = new Date(2026, 5, 15, 18, 0);
  const time = { hour: 'numeric', minute: '2-digit' };
  const cases = [
    [new Date(2026, 5, 15, 8, 7), (d) => d.toLocaleTimeString(undefined, time)],
    [new Date(2026, 5, 15, 0, 0), (d) => d.toLocaleTimeString(undefined, time)],
    [new Date(2026, 5, 14, 23, 59), (d) => d.toLocaleDateString(undefined, { month: 'short', day: 'numeric' })],
    [new Date(2025, 5, 15, 8, 7), (d) => d.toLocaleDateString(undefined, { month: 'short', day: 'numeric' })],
  ];
  for (const [date, label] of cases) assert.equal(stamp_label(date.toISOString(), now), label(date), date.toString());
  assert.equal(stamp_label('', now), '');
  assert.equal(stamp_label('not a date', now), '');
});
